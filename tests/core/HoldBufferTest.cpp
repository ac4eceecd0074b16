// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "core/serial/HoldBuffer.h"

namespace quorvane {
namespace {

// Checks which bytes a HoldBuffer accepts, refuses and gives back under its Hold and Drop modes.
// Counting makes runs of rising byte values, so a lost, repeated or reordered byte shows up in a
// comparison. The tests feed such runs through Offer, take them out through Front and Consume, and
// compare the result with one unbroken run.
std::vector<std::uint8_t> Counting(std::size_t count, std::uint8_t first = 0) {
    std::vector<std::uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// The bytes are copied before Consume gives them up, and no more is taken than Front() shows. A
// chunk of 0 would loop forever on a non-empty buffer.
std::vector<std::uint8_t> Drain(HoldBuffer& buffer, std::size_t chunk) {
    std::vector<std::uint8_t> out;
    while (!buffer.Empty()) {
        const auto front = buffer.Front();
        const std::size_t take = std::min(chunk, front.size());
        out.insert(out.end(), front.begin(), front.begin() + static_cast<std::ptrdiff_t>(take));
        buffer.Consume(take);
    }
    return out;
}

TEST(HoldBufferTest, HoldKeepsTheFirstBytesUpToTheLimitInOrderAndCountsTheRest) {
    HoldBuffer buffer(WhileDown::Hold, 100);
    const auto bytes = Counting(70);
    EXPECT_EQ(buffer.Offer(bytes, false), 0u);
    // 70 bytes are held, so 30 of these 50 fit and the last 20 are refused.
    EXPECT_EQ(buffer.Offer(Counting(50, 70), false), 20u);
    EXPECT_EQ(buffer.Offer(Counting(1, 200), false), 1u);
    EXPECT_EQ(buffer.Room(), 0u);
    // Sent on reconnect, a few bytes at a time, in the order written.
    EXPECT_EQ(Drain(buffer, 7), Counting(100));
    EXPECT_EQ(buffer.OnAway(), 0u);
}

TEST(HoldBufferTest, DropDropsWhileAwayAndWhatWaitedWhenTheBoardWent) {
    HoldBuffer buffer(WhileDown::Drop, 100);
    EXPECT_EQ(buffer.Offer(Counting(30), true), 0u);
    EXPECT_EQ(buffer.OnAway(), 30u);
    EXPECT_TRUE(buffer.Empty());
    EXPECT_EQ(buffer.Offer(Counting(10), false), 10u);
    EXPECT_TRUE(buffer.Empty());
    EXPECT_EQ(buffer.Offer(Counting(10), true), 0u);
    EXPECT_EQ(Drain(buffer, 100), Counting(10));
}

TEST(HoldBufferTest, InterleavedOffersAndPartialSendsKeepEveryByteOnce) {
    HoldBuffer buffer(WhileDown::Hold, 64);
    std::vector<std::uint8_t> sent;
    std::uint8_t next = 0;
    for (int round = 0; round < 50; ++round) {
        // Offers 13 and takes up to 9, so the backlog grows until the room runs short: with 52 of
        // 64 held, only 12 are offered. Offering no more than the room is what lets the refusal
        // count stay 0.
        const auto chunk = Counting(buffer.Room() < 13 ? buffer.Room() : 13, next);
        next = static_cast<std::uint8_t>(next + chunk.size());
        ASSERT_EQ(buffer.Offer(chunk, true), 0u);
        const auto front = buffer.Front();
        const std::size_t take = std::min<std::size_t>(9, front.size());
        sent.insert(sent.end(), front.begin(), front.begin() + static_cast<std::ptrdiff_t>(take));
        buffer.Consume(take);
    }
    const auto rest = Drain(buffer, 1000);
    sent.insert(sent.end(), rest.begin(), rest.end());
    std::vector<std::uint8_t> expected(sent.size());
    std::iota(expected.begin(), expected.end(), std::uint8_t{0});
    EXPECT_EQ(sent, expected);
    // next wraps at 256, so the total is compared modulo 256; this catches bytes missing at the
    // tail, which the run above cannot show.
    EXPECT_EQ(static_cast<std::uint8_t>(sent.size()), next);
}

}  // namespace
}  // namespace quorvane
