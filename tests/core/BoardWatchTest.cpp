// SPDX-License-Identifier: MIT
#include "core/discovery/BoardWatch.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/formats/BoardFields.h"

namespace quorvane {
namespace {

// Feeds BoardWatch a series of scans and checks which events each one yields: boards appearing,
// changing, going away or conflicting over a MAC. Records are built by hand, gathered into a
// BoardTable per scan and passed to Update, and the events are flattened to short texts for
// comparison. The watch remembers earlier scans, so the Update calls within a test depend on their
// order.
BoardRecord Board(std::uint8_t macLast, const char* address = "10.0.0.5") {
    BoardRecord record{};
    std::memcpy(record.magic, "KWPT", 4);
    const std::uint8_t mac[6] = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, macLast};
    std::memcpy(record.mac, mac, 6);
    record.ipAddress = *ParseIpv4(address);
    record.deviceType = ENET_DEVICE_TYPE;
    record.tcpPort = 4001;
    return record;
}

// Each board answers from its own address on one interface. The order of the vector becomes the
// scan order, which the event order depends on.
BoardTable Scan(const std::vector<BoardRecord>& boards) {
    BoardTable table;
    for (const BoardRecord& b : boards) table.Add(b, {b.ipAddress, 1, "lan0"});
    return table;
}

// "appeared 4E" and so on: one event per text, in the order given.
std::vector<std::string> Texts(const std::vector<WatchEvent>& events) {
    std::vector<std::string> texts;
    for (const WatchEvent& e : events) {
        // FormatMac gives 17 characters for six bytes; from position 15 on only the last pair is
        // left, "4E" of "00-0A-1B-2C-3D-4E".
        std::string text = std::string(WatchEventName(e.kind)) + " " + FormatMac(6, e.record.mac).substr(15);
        for (const FieldChange& c : e.changes) text += " " + c.key + "=" + c.from.dump() + "->" + c.to.dump();
        texts.push_back(text);
    }
    return texts;
}

TEST(BoardWatch, ABoardAppearsChangesAndGoesAfterTheGivenScans) {
    // 3 is the number of scans in a row a board must miss before it is gone.
    BoardWatch watch(ChangedFields, 3);
    BoardRecord a = Board(0x4E);
    const BoardRecord b = Board(0x4F, "10.0.0.6");
    EXPECT_EQ(Texts(watch.Update(Scan({a, b}))), (std::vector<std::string>{"appeared 4E", "appeared 4F"}));
    EXPECT_TRUE(watch.Update(Scan({b, a})).empty()) << "the same boards again change nothing";

    a.ipAddress = *ParseIpv4("10.20.1.7");
    a.tcpPort = 10001;
    EXPECT_EQ(Texts(watch.Update(Scan({a, b}))),
              (std::vector<std::string>{R"(changed 4E ip_address="10.0.0.5"->"10.20.1.7" tcp_port=4001->10001)"}));

    // b misses two scans, comes back (its count starts again), then misses three.
    EXPECT_TRUE(watch.Update(Scan({a})).empty());
    EXPECT_TRUE(watch.Update(Scan({a})).empty());
    EXPECT_TRUE(watch.Update(Scan({a, b})).empty());
    EXPECT_TRUE(watch.Update(Scan({a})).empty());
    EXPECT_TRUE(watch.Update(Scan({a})).empty());
    // Two misses in a row: b still counts as present.
    EXPECT_EQ(watch.Present(), 2u);
    EXPECT_EQ(Texts(watch.Update(Scan({a}))), (std::vector<std::string>{"gone 4F"}));
    EXPECT_EQ(watch.Present(), 1u);
    EXPECT_EQ(Texts(watch.Update(Scan({a, b}))), (std::vector<std::string>{"appeared 4F"}))
        << "a board back after it went appears again";
}

TEST(BoardWatch, EventsOfOneScanComeAppearedChangedGoneEachInScanOrder) {
    // With a limit of 1, a single missed scan is enough for "gone".
    BoardWatch watch(ChangedFields, 1);
    BoardRecord a = Board(1), b = Board(2), c = Board(3), d = Board(4);
    watch.Update(Scan({d, c, b, a}));
    b.dhcp = 1;
    a.dhcp = 1;
    const BoardRecord e = Board(5), f = Board(6);
    // New and changed boards follow this scan (f before e, a before b). The gone ones are not in
    // it, so they follow the first scan, d before c.
    EXPECT_EQ(Texts(watch.Update(Scan({f, a, e, b}))),
              (std::vector<std::string>{"appeared 06", "appeared 05", "changed 01 dhcp=false->true",
                                        "changed 02 dhcp=false->true", "gone 04", "gone 03"}));
    // a and b remain, e and f are new. b leads because it came before a in the first scan.
    EXPECT_EQ(watch.PresentBoards().size(), 4u);
    EXPECT_EQ(FormatMac(6, watch.PresentBoards().front().mac), "00-0A-1B-2C-3D-02")
        << "present boards in the order first heard";
}

// Which of two replies with one MAC comes first is chance: one conflict while it lasts, never a
// board changing back and forth.
TEST(BoardWatch, AnAmbiguousMacIsOneBoardAndOneConflictWhileItLasts) {
    BoardWatch watch(ChangedFields, 3);
    BoardRecord first = Board(7, "10.0.0.7");
    BoardRecord clone = Board(7, "10.0.0.8");
    const std::vector<WatchEvent> started = watch.Update(Scan({first, clone}));
    EXPECT_EQ(Texts(started), (std::vector<std::string>{"appeared 07", "conflict 07"}));
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[1].variants.size(), 2u);
    EXPECT_TRUE(watch.Update(Scan({clone, first})).empty()) << "no flip";
    // The watch kept the first reply as the board; had it taken the clone, an address change would
    // show here.
    EXPECT_TRUE(watch.Update(Scan({first})).empty()) << "the board it was";
    BoardTable twoPaths;
    twoPaths.Add(first, {first.ipAddress, 1, "lan0"});
    twoPaths.Add(first, {*ParseIpv4("192.0.2.2"), 2, "lan1"});
    // Confirms the premise: the table does hold two entries for this MAC, though their records are
    // identical.
    ASSERT_EQ(twoPaths.Find(MacAddress{0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x07}).size(), 2u);
    EXPECT_TRUE(watch.Update(twoPaths).empty()) << "one reply from two senders is no conflict";
    EXPECT_EQ(watch.Present(), 1u);
}

}  // namespace
}  // namespace quorvane
