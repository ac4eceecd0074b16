// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>

#include "core/discovery/BoardList.h"
#include "support/Board.h"

namespace quorvane {
namespace {

// Board n, told apart by the last byte of its MAC.
BoardRecord Record(std::uint8_t n) {
    return testing::Board{.mac = testing::MacEndingIn(n)}.Record();
}

// A pattern that differs from the records made above. If a failing call wrote to its output, even
// with zeros, the comparison with a fresh marker would show it.
BoardRecord Marker() {
    BoardRecord p;
    std::memset(&p, 0xAB, sizeof p);
    return p;
}

bool Same(const BoardRecord& a, const BoardRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(BoardList, EmptyListGivesNothingAndTouchesNothing) {
    BoardList list;
    // Filled before the calls, so that the last check can tell an untouched output from one that
    // was cleared.
    BoardRecord out = Marker();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_FALSE(list.GetFirst(out));
    EXPECT_FALSE(list.GetNext(out));
    EXPECT_TRUE(Same(out, Marker()));
}

TEST(BoardList, GetNextRightAfterAppendFails) {
    BoardList list;
    // No GetFirst comes between the appends and GetNext. Append moves the cursor too, so a walk
    // has to begin with GetFirst.
    ASSERT_TRUE(list.Append(Record(1)));
    ASSERT_TRUE(list.Append(Record(2)));
    BoardRecord out = Marker();
    EXPECT_FALSE(list.GetNext(out));  // the cursor is on the new, last node
    EXPECT_TRUE(Same(out, Marker()));
}

TEST(BoardList, WalksInArrivalOrderAndStopsAtTheEnd) {
    BoardList list;
    for (std::uint8_t n = 1; n <= 3; ++n) ASSERT_TRUE(list.Append(Record(n)));
    BoardRecord out;
    ASSERT_TRUE(list.GetFirst(out));
    EXPECT_EQ(out.mac[5], 1);
    ASSERT_TRUE(list.GetNext(out));
    EXPECT_EQ(out.mac[5], 2);
    ASSERT_TRUE(list.GetNext(out));
    EXPECT_EQ(out.mac[5], 3);
    // The failed step leaves the last record in the output, so a caller must go by the return
    // value and not by the record.
    EXPECT_FALSE(list.GetNext(out));
    EXPECT_EQ(out.mac[5], 3);
    // GetFirst starts the walk again.
    ASSERT_TRUE(list.GetFirst(out));
    EXPECT_EQ(out.mac[5], 1);
}

TEST(BoardList, RecordsAreCopiesNotLent) {
    BoardList list;
    BoardRecord original = Record(7);
    ASSERT_TRUE(list.Append(original));
    // Changing the source after Append, and the output after GetFirst, must both leave the stored
    // record alone.
    original.mac[5] = 99;
    BoardRecord out;
    ASSERT_TRUE(list.GetFirst(out));
    EXPECT_EQ(out.mac[5], 7);
    out.mac[5] = 55;
    ASSERT_TRUE(list.GetFirst(out));
    EXPECT_EQ(out.mac[5], 7);
}

TEST(BoardList, ClearEmptiesAndTheListIsUsableAgain) {
    BoardList list;
    for (std::uint8_t n = 1; n <= 3; ++n) ASSERT_TRUE(list.Append(Record(n)));
    // The cursor has to be reset along with the nodes, or the GetNext below would follow a freed
    // one.
    list.Clear();
    BoardRecord out = Marker();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_FALSE(list.GetFirst(out));
    EXPECT_FALSE(list.GetNext(out));
    EXPECT_TRUE(Same(out, Marker()));
    // A stale tail would link the new node to a freed one.
    ASSERT_TRUE(list.Append(Record(4)));
    // A second append checks that the first new node became both head and tail.
    ASSERT_TRUE(list.Append(Record(5)));
    ASSERT_TRUE(list.GetFirst(out));
    EXPECT_EQ(out.mac[5], 4);
    ASSERT_TRUE(list.GetNext(out));
    EXPECT_EQ(out.mac[5], 5);
}

// As many replies as a scan keeps; freeing them must not recurse node by node.
TEST(BoardList, HoldsAndFreesAFullScan) {
    BoardList list;
    // The cast keeps the low byte, so MACs repeat every 256 records and the last one, 65535, ends
    // in 0xFF. Repeated MACs are kept, as the list does not look for duplicates.
    for (int i = 0; i < 65536; ++i) ASSERT_TRUE(list.Append(Record(static_cast<std::uint8_t>(i))));
    // Index 65535 is the last position, reached after walking the full list.
    const std::optional<BoardRecord> last = LookUpBoard(list, 65535);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->mac[5], 0xFF);
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
}

TEST(LookUpBoard, LineIndexGivesThePositionClampedToTheList) {
    BoardList list;
    for (std::uint8_t n = 1; n <= 3; ++n) ASSERT_TRUE(list.Append(Record(n)));
    struct Row {
        int selection;
        std::uint8_t device;
    };
    // Three boards hold positions 0 to 2. A selection of -1 is raised to the first board, and 3
    // and 5 are lowered to the last.
    const Row rows[] = {{-1, 1}, {0, 1}, {1, 2}, {2, 3}, {3, 3}, {5, 3}};
    for (const Row& row : rows) {
        const std::optional<BoardRecord> found = LookUpBoard(list, row.selection);
        ASSERT_TRUE(found) << "selection " << row.selection;
        EXPECT_EQ(found->mac[5], row.device) << "selection " << row.selection;
    }
}

TEST(LookUpBoard, EmptyListYieldsNoRecord) {
    BoardList list;
    // With no boards there is no position to clamp to, so callers must check the result even
    // though an index out of range is accepted on a filled list.
    EXPECT_FALSE(LookUpBoard(list, 0));
    EXPECT_FALSE(LookUpBoard(list, -1));
}

}  // namespace
}  // namespace quorvane
