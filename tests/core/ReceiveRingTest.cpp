// SPDX-License-Identifier: MIT
// The ring between the receiving thread and the scan, driven from one thread.
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "core/network/ReceiveRing.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using Kind = ReceiveBatch::Kind;

// Datagrams told apart by their length: first, first + 1, ...
std::vector<ReceivedDatagram> Numbered(long first, std::size_t count) {
    std::vector<ReceivedDatagram> out(count);
    for (std::size_t i = 0; i < count; ++i) out[i].length = first + static_cast<long>(i);
    return out;
}

// Takes and releases everything held, in stretches of at most most; the lengths in order.
std::vector<long> Drain(ReceiveRing& ring, std::size_t most) {
    std::vector<long> lengths;
    for (;;) {
        const ReceiveRing::Taken taken = ring.Take(most, 0ms);
        if (taken.kind != Kind::Datagrams) break;
        EXPECT_LE(taken.records.size(), most);
        for (const ReceivedDatagram& d : taken.records) lengths.push_back(d.length);
        ring.Release(taken.records.size());
    }
    return lengths;
}

std::vector<long> Range(long first, long last) {
    std::vector<long> out;
    for (long i = first; i <= last; ++i) out.push_back(i);
    return out;
}

// In order across the ring's end, in stretches no longer than asked, with what arrived meanwhile.
TEST(ReceiveRing, HandsRecordsOverInOrderAcrossItsEnd) {
    ReceiveRing ring(8);
    ring.Push(Numbered(1, 6), std::nullopt);
    const ReceiveRing::Taken first = ring.Take(4, 0ms);
    ASSERT_EQ(first.kind, Kind::Datagrams);
    ASSERT_EQ(first.records.size(), 4u);
    ring.Release(4);
    // 2 held from slot 4: 5 more run over the end, to slots 6, 7, 0, 1, 2.
    ring.Push(Numbered(7, 5), std::nullopt);
    EXPECT_EQ(Drain(ring, 100), Range(5, 11));
    EXPECT_EQ(ring.Overflowed(), 0u);
    EXPECT_EQ(ring.Peak(), 7u);
}

// A full ring drops what does not fit and counts it; records taken but not released still hold
// their slots; once released, there is room again.
TEST(ReceiveRing, CountsWhatFindsItFull) {
    ReceiveRing ring(4);
    ring.Push(Numbered(1, 3), std::nullopt);
    const ReceiveRing::Taken taken = ring.Take(8, 0ms);
    ASSERT_EQ(taken.records.size(), 3u);
    ring.Push(Numbered(4, 3), std::nullopt);  // room for one
    EXPECT_EQ(ring.Overflowed(), 2u);
    ring.Release(3);
    ring.Push(Numbered(7, 5), std::nullopt);  // room for three of five
    EXPECT_EQ(ring.Overflowed(), 4u);
    EXPECT_EQ(Drain(ring, 8), (std::vector<long>{4, 7, 8, 9}));
    EXPECT_EQ(ring.Peak(), 4u);
}

// Run empty, the ring writes from its first slot again: a backlog that never grows past a few
// records never touches the rest of its memory.
TEST(ReceiveRing, StartsOverWhenEmpty) {
    ReceiveRing ring(1000);
    ring.Push(Numbered(1, 3), std::nullopt);
    const ReceivedDatagram* start = ring.Take(8, 0ms).records.data();
    ring.Release(3);
    for (long round = 0; round < 10; ++round) {
        ring.Push(Numbered(10 * round, 3), std::nullopt);
        const ReceiveRing::Taken taken = ring.Take(8, 0ms);
        ASSERT_EQ(taken.records.size(), 3u);
        EXPECT_EQ(taken.records.data(), start) << "round " << round;
        EXPECT_EQ(taken.records[0].length, 10 * round);
        ring.Release(3);
    }
}

// Regression: a backlog that never emptied walked its writes through the whole ring, so that a
// burst of 65,536 replies touched all 9.5 MiB of it however few waited at once. A backlog that
// stays small now keeps to the first slots however long it lasts; one that grows widens them,
// the records that ran over the old end moved up, none lost or out of order.
TEST(ReceiveRing, UsesTheSlotsItsBacklogNeedsAndWidensInOrder) {
    ReceiveRing ring(100000);
    std::vector<long> seen;
    // count records, in as many stretches as the end of the slots makes.
    const auto take = [&](std::size_t count) {
        while (count > 0) {
            const ReceiveRing::Taken taken = ring.Take(count, 0ms);
            ASSERT_EQ(taken.kind, Kind::Datagrams);
            for (const ReceivedDatagram& d : taken.records) seen.push_back(d.length);
            ring.Release(taken.records.size());
            count -= taken.records.size();
        }
    };
    long next = 1;
    ring.Push(Numbered(next, 300), std::nullopt);
    next += 300;
    for (int i = 0; i < 2005; ++i) {  // 300 behind, never empty
        ring.Push(Numbered(next, 100), std::nullopt);
        next += 100;
        take(100);
    }
    EXPECT_EQ(ring.Reach(), 1024u);     // of the 200,300 records written
    ASSERT_NE(seen.size() % 1024, 0u);  // so that what is held runs over the end of the slots
    ring.Push(Numbered(next, 5000), std::nullopt);
    next += 5000;
    EXPECT_GE(ring.Reach(), 5300u);
    EXPECT_LT(ring.Reach(), 8192u);
    const std::vector<long> rest = Drain(ring, 512);
    seen.insert(seen.end(), rest.begin(), rest.end());
    EXPECT_EQ(seen, Range(1, next - 1));
    EXPECT_EQ(ring.Overflowed(), 0u);
    ring.Reset();
    EXPECT_EQ(ring.Reach(), 1024u);
}

// What else a Take can hand over, and in which order.
TEST(ReceiveRing, FailuresEndAndInterrupt) {
    ReceiveRing ring(16);
    EXPECT_EQ(ring.Take(8, 0ms).kind, Kind::TimedOut);
    ring.Push(Numbered(1, 2), 5u);
    ring.PushFailure(EIO);
    ring.Push(Numbered(3, 2), 3u);  // an older count does not lower the highest
    EXPECT_EQ(ring.KernelDropped(), 5u);
    ring.End();
    EXPECT_EQ(Drain(ring, 8), Range(1, 2));  // up to the failure
    // Drain stopped at the failure without showing it; this ring shows the next one's place.
    EXPECT_EQ(Drain(ring, 8), Range(3, 4));
    EXPECT_EQ(ring.Take(8, 0ms).kind, Kind::Cancelled);  // then the end, for good
    EXPECT_EQ(ring.Take(8, 0ms).kind, Kind::Cancelled);

    ReceiveRing other(16);
    other.Push(Numbered(1, 2), std::nullopt);
    other.PushFailure(ECONNREFUSED);
    other.Push(Numbered(3, 1), std::nullopt);
    ASSERT_EQ(other.Take(8, 0ms).records.size(), 2u);
    other.Release(2);
    const ReceiveRing::Taken failed = other.Take(8, 0ms);
    EXPECT_EQ(failed.kind, Kind::Failed);
    EXPECT_EQ(failed.error, ECONNREFUSED);
    EXPECT_EQ(Drain(other, 8), Range(3, 3));
    EXPECT_EQ(other.Take(8, 0ms).kind, Kind::TimedOut);
    // Interrupted: no more records, though some are held, and a Reset does not undo it.
    other.Push(Numbered(4, 2), std::nullopt);
    other.Interrupt();
    EXPECT_EQ(other.Take(8, 1h).kind, Kind::Cancelled);
    other.Reset();
    EXPECT_EQ(other.Take(8, 1h).kind, Kind::Cancelled);
}

TEST(ReceiveRing, ResetEmptiesItAndItsCounts) {
    ReceiveRing ring(2);
    ring.Push(Numbered(1, 3), 9u);
    ring.End();
    ring.Reset();
    EXPECT_EQ(ring.Overflowed(), 0u);
    EXPECT_EQ(ring.Peak(), 0u);
    EXPECT_FALSE(ring.KernelDropped().has_value());
    EXPECT_EQ(ring.Take(8, 0ms).kind, Kind::TimedOut);
    ring.Push(Numbered(4, 2), std::nullopt);
    EXPECT_EQ(Drain(ring, 8), Range(4, 5));
}

}  // namespace
}  // namespace quorvane
