// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quorvane {

// What becomes of bytes the application writes while the board is away.
enum class WhileDown {
    Hold,  // kept up to a limit and sent on reconnect; the excess dropped and counted
    Drop,  // dropped and counted
};

// The bytes from the tty not yet taken by the board's socket: a first-in first-out queue with
// a limit. While the board is up the bridge reads the tty only when there is room, so nothing is
// dropped then; while it is away the bridge keeps reading, so that the application never
// blocks, and the policy decides.
class HoldBuffer {
public:
    static constexpr std::size_t DEFAULT_LIMIT = 64 * 1024;

    explicit HoldBuffer(WhileDown policy, std::size_t limit = DEFAULT_LIMIT);

    // Adds bytes read from the tty; returns how many were dropped. up says whether the board
    // is connected (then only the limit drops).
    std::size_t Offer(std::span<const std::uint8_t> bytes, bool up);
    // The board went away: with Drop, what waits is dropped too; returns how many.
    std::size_t OnAway();

    std::span<const std::uint8_t> Front() const;
    void Consume(std::size_t count);
    std::size_t Size() const { return m_bytes.size() - m_start; }
    bool Empty() const { return Size() == 0; }
    std::size_t Room() const { return m_limit - Size(); }
    std::size_t Limit() const { return m_limit; }

private:
    WhileDown m_policy;
    std::size_t m_limit;
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_start = 0;  // bytes before it are sent
};

}  // namespace quorvane
