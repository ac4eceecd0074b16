// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <set>

#include "sim/BoardMove.h"
#include "support/Board.h"

namespace quorvane::sim {
namespace {

using quorvane::testing::Board;
using quorvane::testing::MacEndingIn;

// Three boards at consecutive addresses, differing in MAC, port and baud code, are the input for
// both tests. SerialBoardsOf must turn each record into a MAC, an endpoint and a rate in bits per
// second, in the order of the set. MovedBoards must return the same boards in the same order with
// only the address shifted, which is why the second test compares the two sets index by index.
BoardSet ThreeBoards() {
    std::vector<SimBoard> boards;
    for (std::uint8_t i = 0; i < 3; ++i) {
        // 192.0.2.130, .131, .132 on ports 4001-4003, baud codes 3 (9600), 6, and 9 (outside the
        // table: shown as 115200).
        const std::uint16_t codes[] = {3, 6, 9};
        boards.push_back(SimBoard{Board{.mac = MacEndingIn(i),
                                        .ipAddress = 0xC0000282u + i,
                                        .tcpPort = static_cast<std::uint16_t>(4001 + i),
                                        .baudCode = codes[i]}
                                      .Record(),
                                  false});
    }
    return BoardSet(std::move(boards));
}

TEST(BoardMove, SerialBoardsCarryAddressPortAndRate) {
    const auto serial = SerialBoardsOf(ThreeBoards());
    ASSERT_EQ(serial.size(), 3u);
    EXPECT_EQ(serial[1].mac, MacEndingIn(1));
    EXPECT_EQ(serial[1].endpoint, (Ipv4Endpoint{0xC0000283u, 4002}));
    EXPECT_EQ(serial[0].baud, 9600u);
    EXPECT_EQ(serial[1].baud, 57600u);
    EXPECT_EQ(serial[2].baud, 115200u);
}

TEST(BoardMove, EveryBoardTakesAnAddressNoBoardHeldAndKeepsTheRest) {
    const BoardSet before = ThreeBoards();
    const BoardSet after(MovedBoards(before));
    // The old addresses are all collected first, since a board could also land on one that another
    // board held: a shift by 1 would put .130 on .131. The shift by 3 gives .133 to .135, clear of
    // all three.
    std::set<Ipv4Address> old;
    for (std::size_t i = 0; i < before.Size(); ++i) {
        old.insert(Ipv4Address{before.Board(i).record.ipAddress});
    }
    for (std::size_t i = 0; i < after.Size(); ++i) {
        const BoardRecord& moved = after.Board(i).record;
        EXPECT_EQ(old.count(Ipv4Address{moved.ipAddress}), 0u) << i;
        // Copies of the packed fields: a test macro takes references.
        EXPECT_EQ(Ipv4Address{moved.ipAddress}, before.Board(i).record.ipAddress + 3);
        EXPECT_EQ(std::uint16_t{moved.tcpPort}, std::uint16_t{before.Board(i).record.tcpPort});
        EXPECT_EQ(std::memcmp(moved.mac, before.Board(i).record.mac, 6), 0);
    }
}

}  // namespace
}  // namespace quorvane::sim
