// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>

namespace quorvane {

// What a serial bridge has done so far. The bridge's thread writes them; any other thread (a
// metrics endpoint, a status line) may read them at any time.
struct BridgeCounters {
    std::atomic<bool> connected{false};
    std::atomic<std::uint64_t> connects{0};      // connections made, the first included
    std::atomic<std::uint64_t> reconnects{0};    // connections made after one was lost or failed
    std::atomic<std::uint64_t> moves{0};         // times the board was found at a new address
    std::atomic<std::uint64_t> rxBytes{0};       // from the board to the tty
    std::atomic<std::uint64_t> txBytes{0};       // from the tty to the board
    std::atomic<std::uint64_t> droppedBytes{0};  // written while the board was away, not sent
};

}  // namespace quorvane
