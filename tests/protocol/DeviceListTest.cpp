// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>

#include "DeviceList.h"

namespace quorvane {
namespace {

// Checks the device list, which hands out copies of records through a cursor, and LookUpDevice,
// which finds a record by its position. Records differ only in the last byte of their hardware
// address, and the tests recognise them by that byte. A walk starts with GetFirst and goes on with
// GetNext; Append moves the cursor to the new node, so a walk cannot simply continue after it.
// Where a call has to fail, Marker supplies a record whose bytes must still be the same
// afterwards.
ENET_PACKET Record(std::uint8_t n) {
    ENET_PACKET p;
    std::memset(&p, 0, sizeof p);
    p.mac[5] = n;
    p.deviceType = ENET_DEVICE_TYPE;
    return p;
}

// A pattern unlike zeros and unlike a Record, so that even a cleared output record would be
// noticed.
ENET_PACKET Marker() {
    ENET_PACKET p;
    std::memset(&p, 0xAB, sizeof p);
    return p;
}

bool Same(const ENET_PACKET& a, const ENET_PACKET& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(CDeviceList, EmptyListGivesNothingAndTouchesNothing) {
    CDeviceList list;
    ENET_PACKET out = Marker();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_FALSE(list.GetFirst(out));
    // With no node there is no cursor either, so GetNext has to fail by itself and not rely on
    // GetFirst having been called.
    EXPECT_FALSE(list.GetNext(out));
    EXPECT_TRUE(Same(out, Marker()));
}

TEST(CDeviceList, GetNextRightAfterAppendFails) {
    CDeviceList list;
    ASSERT_TRUE(list.Append(Record(1)));
    ASSERT_TRUE(list.Append(Record(2)));
    ENET_PACKET out = Marker();
    // A cursor that had stayed on the first node would deliver record 2 here.
    EXPECT_FALSE(list.GetNext(out));  // the cursor is on the new, last node
    EXPECT_TRUE(Same(out, Marker()));
}

TEST(CDeviceList, WalksInArrivalOrderAndStopsAtTheEnd) {
    CDeviceList list;
    for (std::uint8_t n = 1; n <= 3; ++n) ASSERT_TRUE(list.Append(Record(n)));
    ENET_PACKET out;
    ASSERT_TRUE(list.GetFirst(out));
    EXPECT_EQ(out.mac[5], 1);
    ASSERT_TRUE(list.GetNext(out));
    EXPECT_EQ(out.mac[5], 2);
    ASSERT_TRUE(list.GetNext(out));
    EXPECT_EQ(out.mac[5], 3);
    EXPECT_FALSE(list.GetNext(out));
    // The failed step leaves the output alone, so it still holds the third record.
    EXPECT_EQ(out.mac[5], 3);
    // GetFirst starts the walk again.
    ASSERT_TRUE(list.GetFirst(out));
    EXPECT_EQ(out.mac[5], 1);
}

TEST(CDeviceList, RecordsAreCopiesNotLent) {
    CDeviceList list;
    ENET_PACKET original = Record(7);
    ASSERT_TRUE(list.Append(original));
    // The caller's record is changed after Append, and further down the record handed out is
    // changed too; the list must not notice either.
    original.mac[5] = 99;
    ENET_PACKET out;
    ASSERT_TRUE(list.GetFirst(out));
    EXPECT_EQ(out.mac[5], 7);
    out.mac[5] = 55;
    ASSERT_TRUE(list.GetFirst(out));
    EXPECT_EQ(out.mac[5], 7);
}

TEST(CDeviceList, ClearEmptiesAndTheListIsUsableAgain) {
    CDeviceList list;
    for (std::uint8_t n = 1; n <= 3; ++n) ASSERT_TRUE(list.Append(Record(n)));
    list.Clear();
    ENET_PACKET out = Marker();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_FALSE(list.GetFirst(out));
    EXPECT_FALSE(list.GetNext(out));
    EXPECT_TRUE(Same(out, Marker()));
    // A stale tail would link the new node to a freed one.
    ASSERT_TRUE(list.Append(Record(4)));
    // A second record is needed to show that the first one after Clear became both head and tail,
    // and that the two are linked.
    ASSERT_TRUE(list.Append(Record(5)));
    ASSERT_TRUE(list.GetFirst(out));
    EXPECT_EQ(out.mac[5], 4);
    ASSERT_TRUE(list.GetNext(out));
    EXPECT_EQ(out.mac[5], 5);
}

// As many replies as a scan keeps; freeing them must not recurse node by node.
TEST(CDeviceList, HoldsAndFreesAFullScan) {
    CDeviceList list;
    for (int i = 0; i < 65536; ++i) ASSERT_TRUE(list.Append(Record(static_cast<std::uint8_t>(i))));
    // Position 65535 is the last of 65536. The address byte keeps only the low eight bits of the
    // counter, and for 65535 these are FF.
    const std::optional<ENET_PACKET> last = LookUpDevice(list, 65535);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->mac[5], 0xFF);
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
}

TEST(LookUpDevice, LineIndexGivesThePositionClampedToTheList) {
    CDeviceList list;
    for (std::uint8_t n = 1; n <= 3; ++n) ASSERT_TRUE(list.Append(Record(n)));
    struct Row {
        int selection;
        std::uint8_t device;
    };
    // Positions count from 0 while the records count from 1, so 1 gives record 2. Below the list,
    // -1 gives the first record; 3 and 5 lie past the end and give the last.
    const Row rows[] = {{-1, 1}, {0, 1}, {1, 2}, {2, 3}, {3, 3}, {5, 3}};
    for (const Row& row : rows) {
        const std::optional<ENET_PACKET> found = LookUpDevice(list, row.selection);
        ASSERT_TRUE(found) << "selection " << row.selection;
        EXPECT_EQ(found->mac[5], row.device) << "selection " << row.selection;
    }
}

TEST(LookUpDevice, EmptyListYieldsNoRecord) {
    CDeviceList list;
    // Clamping needs at least one record to clamp to, so an empty list gives nothing for a valid
    // position as well as for a negative one.
    EXPECT_FALSE(LookUpDevice(list, 0));
    EXPECT_FALSE(LookUpDevice(list, -1));
}

}  // namespace
}  // namespace quorvane
