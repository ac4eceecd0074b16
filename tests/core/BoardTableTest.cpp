// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/discovery/BoardTable.h"
#include "support/Board.h"

namespace quorvane {
namespace {

using testing::MacOf;

// Board n (the last byte of its MAC) reporting address, with DHCP on or off.
BoardRecord BoardAt(std::uint8_t n, const char* address, bool dhcp = false) {
    // The parsed address is dereferenced unchecked, so callers must pass valid dotted text. Fields
    // not named here keep the defaults of testing::Board, so two calls with the same arguments
    // describe the same reply.
    return testing::Board{.mac = testing::MacEndingIn(n),
                          .ipAddress = *ParseIpv4(address),
                          .dhcp = static_cast<std::uint8_t>(dhcp)}
        .Record();
}

// The sender is separate from the address inside the record, which lets a test make the two
// disagree.
ReplySource From(const char* sender, unsigned index, std::string name) {
    return {*ParseIpv4(sender), index, std::move(name)};
}

// Describes an interface of this computer for ComputeWarnings; the prefix length decides which
// board addresses count as inside its subnet.
NetworkInterface Own(std::string name, unsigned index, const char* address, int prefix) {
    NetworkInterface entry;
    entry.name = std::move(name);
    entry.index = index;
    entry.address = *ParseIpv4(address);
    entry.prefixLength = prefix;
    entry.up = entry.canBroadcast = true;
    return entry;
}

TEST(BoardTable, ABoardHeardAgainIsOneEntryWithEveryInterface) {
    BoardTable table;
    const BoardRecord board = BoardAt(1, "10.0.0.5");
    // The same bytes from the same sender are one board. Another interface is only noted on the
    // entry, and repeating a known interface changes nothing.
    EXPECT_EQ(table.Add(board, From("10.0.0.5", 3, "eth1")).change, BoardChange::Added);
    EXPECT_EQ(table.Add(board, From("10.0.0.5", 3, "eth1")).change, BoardChange::Repeated);
    EXPECT_EQ(table.Add(board, From("10.0.0.5", 2, "eth0")).change, BoardChange::NewInterface);
    EXPECT_EQ(table.Add(board, From("10.0.0.5", 2, "eth0")).change, BoardChange::Repeated);
    ASSERT_EQ(table.Size(), 1u);
    // Interfaces stand in the order heard, not by index: eth1 has index 3 and still comes first.
    EXPECT_EQ(table.Entries()[0].interfaces, (std::vector<std::string>{"eth1", "eth0"}));
    EXPECT_FALSE(table.Entries()[0].Ambiguous());
}

// One MAC, replies that differ: each is its own entry and all of them are marked.
TEST(BoardTable, OneMacWithDifferentRepliesIsAmbiguous) {
    // second is the reply that follows board 1's first one, secondSender the address it comes
    // from.
    struct Row {
        const char* name;
        BoardRecord second;
        const char* secondSender;
    };
    BoardRecord otherAddress = BoardAt(1, "10.0.0.6");
    BoardRecord otherName = BoardAt(1, "10.0.0.5");
    // Only five bytes of the name differ; MAC, address and sender stay equal. That is enough to
    // make a separate entry.
    std::memcpy(otherName.deviceName, "clone", 5);
    const Row rows[] = {
        {"DifferentAddress", otherAddress, "10.0.0.6"},
        {"DifferentBytesSameSender", otherName, "10.0.0.5"},
        {"SameBytesOtherSender", BoardAt(1, "10.0.0.5"), "10.0.0.99"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BoardTable table;
        table.Add(BoardAt(1, "10.0.0.5"), From("10.0.0.5", 2, "eth0"));
        // An unrelated board between the two variants takes index 1, so the variants are not
        // neighbours in the table.
        table.Add(BoardAt(2, "10.0.0.7"), From("10.0.0.7", 2, "eth0"));
        EXPECT_EQ(table.Add(row.second, From(row.secondSender, 2, "eth0")).change,
                  BoardChange::Added);
        ASSERT_EQ(table.Size(), 3u);
        EXPECT_EQ(table.DistinctMacs(), 2u);
        const auto variants = table.Find(MacOf(BoardAt(1, "0.0.0.0")));
        ASSERT_EQ(variants.size(), 2u);
        EXPECT_TRUE(variants[0]->Ambiguous());
        EXPECT_TRUE(variants[1]->Ambiguous());
        EXPECT_FALSE(table.Entries()[1].Ambiguous());
        // The variants point into the table's own entries, so the warnings computed now can be
        // read through them below.
        table.ComputeWarnings({Own("eth0", 2, "10.0.0.1", 24)});
        EXPECT_EQ(variants[0]->warnings.front(), "2 boards answered with MAC 00-0A-1B-2C-3D-01");
        EXPECT_EQ(variants[1]->warnings.front(), "2 boards answered with MAC 00-0A-1B-2C-3D-01");
        EXPECT_EQ(variants[1]->warningKinds.List(), std::vector{BoardWarning::SharedMac});
    }
}

// Three variants of one MAC among other boards: each found in the order heard, each counting all
// three, and a variant heard again adds nothing, however far down the MAC's list it is.
TEST(BoardTable, EveryVariantOfAMacCountsThemAll) {
    const BoardRecord first = BoardAt(1, "10.0.0.5");
    const BoardRecord second = BoardAt(1, "10.0.0.6");
    const BoardRecord third = BoardAt(1, "10.0.0.7");
    BoardTable table;
    table.Add(first, From("10.0.0.5", 2, "eth0"));
    table.Add(BoardAt(2, "10.0.0.8"), From("10.0.0.8", 2, "eth0"));
    table.Add(second, From("10.0.0.6", 2, "eth0"));
    table.Add(BoardAt(3, "10.0.0.9"), From("10.0.0.9", 2, "eth0"));
    EXPECT_EQ(table.Add(third, From("10.0.0.7", 2, "eth0")).change, BoardChange::Added);
    EXPECT_EQ(table.Add(third, From("10.0.0.7", 2, "eth0")).change, BoardChange::Repeated);
    // A known variant on a new interface: the outcome carries the index of its existing entry, 2,
    // because first, board 2 and second were added in that order.
    const BoardTable::Outcome again = table.Add(second, From("10.0.0.6", 3, "eth1"));
    EXPECT_EQ(again.change, BoardChange::NewInterface);
    EXPECT_EQ(again.index, 2u);

    ASSERT_EQ(table.Size(), 5u);
    EXPECT_EQ(table.DistinctMacs(), 3u);
    const auto variants = table.Find(MacOf(first));
    ASSERT_EQ(variants.size(), 3u);
    // Variants are pointers to the entries themselves, in table order 0, 2, 4, with the other
    // boards skipped.
    EXPECT_EQ(variants[0], &table.Entries()[0]);
    EXPECT_EQ(variants[1], &table.Entries()[2]);
    EXPECT_EQ(variants[2], &table.Entries()[4]);
    // The count includes the variant itself.
    for (const BoardEntry* variant : variants) EXPECT_EQ(variant->variants, 3u);
    EXPECT_EQ(variants[1]->interfaces, (std::vector<std::string>{"eth0", "eth1"}));
    EXPECT_FALSE(table.Entries()[1].Ambiguous());
    EXPECT_FALSE(table.Entries()[3].Ambiguous());
    EXPECT_EQ(table.Find(MacOf(BoardAt(3, "0.0.0.0"))).size(), 1u);
    // A MAC never heard gives an empty list.
    EXPECT_TRUE(table.Find(MacOf(BoardAt(4, "0.0.0.0"))).empty());
}

TEST(BoardTable, KeepLimitCountsTheRestAndOnlyMacIgnoresOthers) {
    // With room for two, boards 1 and 2 are kept and 3 and 4 are only counted, so NotKept is 2.
    BoardTable full(2);
    for (std::uint8_t i = 1; i <= 4; ++i)
        full.Add(BoardAt(i, "10.0.0.9"), From("10.0.0.9", 2, "e"));
    EXPECT_EQ(full.Size(), 2u);
    EXPECT_EQ(full.NotKept(), 2u);
    // A board already kept is still recognised when it answers again past the limit.
    EXPECT_EQ(full.Add(BoardAt(1, "10.0.0.9"), From("10.0.0.9", 3, "f")).change,
              BoardChange::NewInterface);

    const BoardRecord wanted = BoardAt(200, "10.0.0.50");
    // Room for one board and a filter on its MAC. The hundred others must be turned away without
    // using up that one place, or the wanted board would find the table full.
    BoardTable one(1, MacOf(wanted));
    for (std::uint8_t i = 1; i <= 100; ++i) {
        EXPECT_EQ(one.Add(BoardAt(i, "10.0.0.9"), From("10.0.0.9", 2, "e")).change,
                  BoardChange::NotKept);
    }
    EXPECT_EQ(one.Add(wanted, From("10.0.0.50", 2, "e")).change, BoardChange::Added);
    ASSERT_EQ(one.Size(), 1u);
}

// The hints, one row each: what the board reports, where it was heard, what should be said.
TEST(BoardTable, WarningsNameWhatTheTechnicianMustKnow) {
    const std::vector<NetworkInterface> computer{Own("eth0", 2, "10.0.0.1", 24),
                                                 Own("eth1", 3, "192.168.7.1", 24)};
    // heardOn is an interface index; 0 stands for a reply not tied to an interface.
    struct Row {
        const char* name;
        BoardRecord record;
        unsigned heardOn;
        std::vector<std::string> expected;
        std::vector<BoardWarning> kinds;
    };
    const Row rows[] = {
        {"InSubnet", BoardAt(1, "10.0.0.5"), 2, {}, {}},
        {"ForeignSubnet",
         BoardAt(1, "172.16.0.9"),
         2,
         {"address 172.16.0.9 is outside the subnet of eth0: configurable from here, not "
          "reachable by TCP"},
         {BoardWarning::ForeignSubnet}},
        {"InTheSubnetOfAnotherInterfaceOnly",
         BoardAt(1, "192.168.7.20"),
         2,
         {"address 192.168.7.20 is outside the subnet of eth0: configurable from here, not "
          "reachable by TCP"},
         {BoardWarning::ForeignSubnet}},
        {"HeardThroughARoutedTarget", BoardAt(1, "172.16.0.9"), 0, {}, {}},
        {"ThisComputersAddress",
         BoardAt(1, "10.0.0.1"),
         2,
         {"address 10.0.0.1 is this computer's (eth0)"},
         {BoardWarning::ComputersAddress}},
        {"DhcpWithoutAddress",
         BoardAt(1, "0.0.0.0", true),
         2,
         {"DHCP is on but the board has no address (0.0.0.0)"},
         {BoardWarning::DhcpWithoutAddress}},
        {"StaticZeroSaysNothingOfDhcp", BoardAt(1, "0.0.0.0", false), 2, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BoardTable table;
        table.Add(row.record, {0x0A000063u, row.heardOn, row.heardOn == 2 ? "eth0" : ""});
        table.ComputeWarnings(computer);
        // Whole lists are compared, so an extra warning fails as well as a missing one.
        EXPECT_EQ(table.Entries()[0].warnings, row.expected);
        EXPECT_EQ(table.Entries()[0].warningKinds.List(), row.kinds);
    }
}

TEST(BoardTable, TwoBoardsWithOneAddressNameEachOther) {
    BoardTable table;
    table.Add(BoardAt(1, "10.0.0.5"), From("10.0.0.5", 2, "eth0"));
    table.Add(BoardAt(2, "10.0.0.5"), From("10.0.0.5", 2, "eth0"));
    table.Add(BoardAt(3, "10.0.0.6"), From("10.0.0.6", 2, "eth0"));
    table.ComputeWarnings({Own("eth0", 2, "10.0.0.1", 24)});
    // With a single other holder the text names its MAC, so each of the two boards points at the
    // other.
    EXPECT_EQ(table.Entries()[0].warnings,
              (std::vector<std::string>{
                  "address 10.0.0.5 is also held by the board with MAC 00-0A-1B-2C-3D-02"}));
    EXPECT_EQ(table.Entries()[1].warnings,
              (std::vector<std::string>{
                  "address 10.0.0.5 is also held by the board with MAC 00-0A-1B-2C-3D-01"}));
    EXPECT_TRUE(table.Entries()[2].warnings.empty());
    EXPECT_EQ(table.Entries()[1].warningKinds.List(),
              (std::vector<BoardWarning>{BoardWarning::AddressHeldTwice}));

    // Warnings describe the table at the time of the call, so they are computed again after this
    // Add. The new board finds two other holders, and the text gives their number instead of a
    // MAC.
    table.Add(BoardAt(4, "10.0.0.5"), From("10.0.0.5", 2, "eth0"));
    table.ComputeWarnings({Own("eth0", 2, "10.0.0.1", 24)});
    EXPECT_EQ(table.Entries()[3].warnings,
              (std::vector<std::string>{"address 10.0.0.5 is also held by 2 other boards"}));
}

// Regression: one board heard from two senders was warned of as sharing its address with the
// board of its own MAC.
TEST(BoardTable, RepliesWithOneMacAreNoOtherBoardOnTheirAddress) {
    BoardTable table;
    table.Add(BoardAt(1, "10.0.0.5"), From("10.0.0.5", 2, "eth0"));
    // The same record from another sender makes a second entry for MAC 01 with the same address.
    table.Add(BoardAt(1, "10.0.0.5"), From("10.0.0.77", 2, "eth0"));
    table.Add(BoardAt(2, "10.0.0.5"), From("10.0.0.5", 2, "eth0"));
    table.ComputeWarnings({Own("eth0", 2, "10.0.0.1", 24)});
    ASSERT_EQ(table.Entries().size(), 3u);
    // The shared MAC is reported first. The address warning then names only board 02, as the other
    // reply with 01's own MAC is left out.
    EXPECT_EQ(table.Entries()[0].warnings,
              (std::vector<std::string>{
                  "2 boards answered with MAC 00-0A-1B-2C-3D-01",
                  "address 10.0.0.5 is also held by the board with MAC 00-0A-1B-2C-3D-02"}));
    // From board 02's side both replies of MAC 01 count, since the number is of entries and not of
    // distinct MACs.
    EXPECT_EQ(table.Entries()[2].warnings,
              (std::vector<std::string>{"address 10.0.0.5 is also held by 2 other boards"}))
        << "two replies of 01's MAC, no third board";

    // Without board 02 nobody else holds the address, so only the shared MAC remains to be
    // reported.
    BoardTable alone;
    alone.Add(BoardAt(1, "10.0.0.5"), From("10.0.0.5", 2, "eth0"));
    alone.Add(BoardAt(1, "10.0.0.5"), From("10.0.0.77", 2, "eth0"));
    alone.ComputeWarnings({Own("eth0", 2, "10.0.0.1", 24)});
    EXPECT_EQ(alone.Entries()[0].warnings,
              (std::vector<std::string>{"2 boards answered with MAC 00-0A-1B-2C-3D-01"}));
}

}  // namespace
}  // namespace quorvane
