// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "sim/SendQueue.h"

namespace quorvane::sim {
namespace {

using namespace std::chrono_literals;

// Checks that the send queue releases datagrams by due time, and in push order where times are
// equal. Each carries a one-byte tag, so the order taken can be compared with the order pushed;
// the caller supplies the time.
const TimePoint T0 = TimePoint{} + 1h;

Outgoing Datagram(std::uint8_t tag, TimePoint at) { return {{tag}, {0, 0}, at}; }

std::vector<std::uint8_t> Tags(const std::vector<Outgoing>& due) {
    std::vector<std::uint8_t> tags;
    for (const Outgoing& d : due) tags.push_back(d.bytes[0]);
    return tags;
}

TEST(SendQueue, HandsOutWhatIsDueEarliestFirstTiesInQueueOrder) {
    SendQueue queue;
    queue.Push(Datagram(1, T0 + 30ms));
    queue.Push(Datagram(2, T0 + 10ms));
    // Tags 3 to 39 share one due time: 37 ties, enough to expose an ordering that does not keep
    // equal entries in sequence.
    for (std::uint8_t tag = 3; tag < 40; ++tag) queue.Push(Datagram(tag, T0));
    queue.Push(Datagram(40, T0 + 10ms));
    EXPECT_EQ(queue.NextDue(), T0);

    std::vector<std::uint8_t> expected;
    for (std::uint8_t tag = 3; tag < 40; ++tag) expected.push_back(tag);
    EXPECT_EQ(Tags(queue.TakeDue(T0)), expected);
    EXPECT_EQ(queue.NextDue(), T0 + 10ms);
    EXPECT_TRUE(queue.TakeDue(T0 + 9ms).empty());
    EXPECT_EQ(Tags(queue.TakeDue(T0 + 20ms)), (std::vector<std::uint8_t>{2, 40}));
    EXPECT_EQ(Tags(queue.TakeDue(T0 + 1h)), (std::vector<std::uint8_t>{1}));
    EXPECT_FALSE(queue.NextDue().has_value());
    EXPECT_EQ(queue.Size(), 0u);
}

}  // namespace
}  // namespace quorvane::sim
