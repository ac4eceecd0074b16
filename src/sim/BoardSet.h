// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <vector>

#include "core/wire/BoardRecord.h"
#include "sim/SimBoard.h"

namespace quorvane::sim {

// The emulated boards with their replies ready in wire form, so that a burst of thousands of
// replies costs no encoding.
class BoardSet {
public:
    explicit BoardSet(std::vector<SimBoard> boards);

    std::size_t Size() const { return m_boards.size(); }
    const SimBoard& Board(std::size_t index) const { return m_boards[index]; }
    // The 117-byte reply of the board: "KWPT", command 4, operation 1, numbers big-endian.
    const PacketBytes& Reply(std::size_t index) const { return m_replies[index]; }

    // Every board with that MAC (a replayed scan may list a board twice).
    std::vector<std::size_t> FindByMac(const std::uint8_t (&mac)[6]) const;

    // Takes the network and serial settings of a configuration command (received form): address,
    // mask, gateway, DHCP, device name, TCP port and baud-rate code. The name is read up to its
    // first NUL and stored NUL-padded, as a board keeps a text.
    void Apply(std::size_t index, const BoardRecord& command);

private:
    void Encode(std::size_t index);

    std::vector<SimBoard> m_boards;
    std::vector<PacketBytes> m_replies;
};

}  // namespace quorvane::sim
