// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "core/discovery/BoardLine.h"
#include "core/discovery/DiscoveryScan.h"
#include "support/Board.h"

namespace quorvane {
namespace {

using testing::Board;

// Checks how a board is put into text: as a tab-separated line, as a sentence, and as the mark and
// notes that belong to a board found by a scan. The first table goes straight from a record to
// both texts, and a reply's line from DiscoveryScan must equal the one BoardLine makes. Later
// tests build a BoardEntry by hand to set its variants, interfaces and warnings. The last table
// fills a BoardTable with replies and lets it work out the warnings, so that its output and the
// notes are tested together.
struct LineCase {
    const char* name;
    Board board;
    const char* text;
    const char* words;
};

class BoardLineOfARecord : public ::testing::TestWithParam<LineCase> {};

TEST_P(BoardLineOfARecord, ReadsEachField) {
    const LineCase& c = GetParam();
    // Both texts come from the same record, so a row also shows where they differ: the label loses
    // its padding in the sentence, and blank fields are spelled out as "no serial number" and "no
    // name".
    EXPECT_EQ(BoardLine::Text(c.board.Record()), c.text);
    EXPECT_EQ(BoardLine::Words(c.board.Record()), c.words);
}

INSTANTIATE_TEST_SUITE_P(
    Records, BoardLineOfARecord,
    ::testing::Values(
        LineCase{"Board", Board{.serialNumber = "ZQ24000017", .deviceName = "Boiler room"},
                 "ZAQENET   \t\tZQ24000017\t00-0A-1B-2C-3D-4E\tBoiler room",
                 "ZAQENET, serial number ZQ24000017, MAC 00-0A-1B-2C-3D-4E, name Boiler room"},
        LineCase{"OtherType",
                 Board{.serialNumber = "XK00000001", .deviceType = 9, .deviceName = "Spare"},
                 "Unknown    \t\tXK00000001\t00-0A-1B-2C-3D-4E\tSpare",
                 "Unknown, serial number XK00000001, MAC 00-0A-1B-2C-3D-4E, name Spare"},
        LineCase{"BlankFields", Board{.serialNumber = "", .deviceName = ""},
                 "ZAQENET   \t\t\t00-0A-1B-2C-3D-4E\t",
                 "ZAQENET, no serial number, MAC 00-0A-1B-2C-3D-4E, no name"},
        // A board's control bytes are escaped, so they can add neither a column nor a line;
        // the spaces inside a name are kept.
        LineCase{"EscapedName", Board{.serialNumber = "ZQ1", .deviceName = "A\tB  C\n"},
                 "ZAQENET   \t\tZQ1\t00-0A-1B-2C-3D-4E\tA\\x09B  C\\x0A",
                 "ZAQENET, serial number ZQ1, MAC 00-0A-1B-2C-3D-4E, name A\\x09B  C\\x0A"}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// The scan's own line of a reply is the record's line.
TEST(BoardLineOfAReply, IsTheScansLine) {
    BoardRecord packet = Board{.serialNumber = "SN1", .deviceName = "Tab\there"}.Wire();
    const std::string line = DiscoveryScan::OnBoardReply(packet);
    EXPECT_EQ(line, BoardLine::Text(packet));
    EXPECT_EQ(BoardLine::Words(packet),
              "ZAQENET, serial number SN1, MAC 00-0A-1B-2C-3D-4E, name Tab\\x09here");
}

// Sets what a scan would otherwise fill in. The variants count is the number of different boards
// heard under one MAC, and anything above 1 makes the entry ambiguous.
BoardEntry Entry(std::size_t variants, std::vector<std::string> interfaces,
                 std::vector<std::string> warnings) {
    BoardEntry entry;
    entry.record = Board{.serialNumber = "ZQ1", .deviceName = "Pump"}.Record();
    entry.variants = variants;
    entry.interfaces = std::move(interfaces);
    entry.warnings = std::move(warnings);
    return entry;
}

TEST(BoardLineOfAnEntry, MarksAnAmbiguousMacAndNotesWhereItWasHeard) {
    const std::string line = "ZAQENET   \t\tZQ1\t00-0A-1B-2C-3D-4E\tPump";
    // Heard twice, but on interfaces without a name: there is nothing to list, so the "Heard on"
    // line is left out altogether.
    const BoardEntry plain = Entry(1, {"", ""}, {});
    EXPECT_EQ(BoardLine::MarkedText(plain), line);
    EXPECT_EQ(BoardLine::Notes(plain), "");

    // A warning alone does not mark the line. With one variant it shows up in the notes, below the
    // interfaces.
    const BoardEntry warned = Entry(1, {"lan0", "lan\x01"}, {"DHCP is on but no address"});
    EXPECT_EQ(BoardLine::MarkedText(warned), line);
    EXPECT_EQ(BoardLine::Notes(warned), "Heard on lan0, lan\\x01\nDHCP is on but no address");

    // The mark is followed by the first warning, so the one about the shared MAC has to come first
    // in the list. The second appears in the notes alone.
    const BoardEntry ambiguous =
        Entry(2, {}, {"2 boards answered with MAC 00-0A-1B-2C-3D-4E", "another"});
    EXPECT_EQ(BoardLine::MarkedText(ambiguous),
              line + "  (!) 2 boards answered with MAC 00-0A-1B-2C-3D-4E");
    EXPECT_EQ(BoardLine::Notes(ambiguous), "2 boards answered with MAC 00-0A-1B-2C-3D-4E\nanother");
}

// The system's interface names are bytes of its own: UTF-8 letters stay letters, control bytes
// and bytes that are not UTF-8 are escaped, as the command line shows them; an unnamed one is
// left out.
TEST(BoardLineOfAnEntry, NotesShowInterfaceNamesAndWarningsSafely) {
    // Written raw, the ESC sequence in the third name would be carried out by a terminal. It has
    // to be escaped in the warning as well, since a warning can quote an interface name.
    const BoardEntry board = Entry(1, {"wl\xC3\xA4n0", "", "tap\x1B]0;x\x07", "bad\xFF"},
                                   {"address 10.0.0.1 is outside the subnet of tap\x1B]0;x\x07"});
    EXPECT_EQ(BoardLine::Notes(board),
              "Heard on wl\xC3\xA4n0, tap\\x1B]0;x\\x07, bad\\xFF\n"
              "address 10.0.0.1 is outside the subnet of tap\\x1B]0;x\\x07");
}

// The notes of a board as a scan's table holds it: heard on the interfaces named (by index), its
// warnings worked out against a computer with lan0 192.0.2.1/24 and wlan0 198.51.100.1/24.
struct HeardCase {
    const char* name;
    Ipv4Address address;
    std::vector<unsigned> heardOn;  // interface indexes, in the order heard
    const char* notes;
};

class BoardLineOfAScannedBoard : public ::testing::TestWithParam<HeardCase> {};

NetworkInterface Own(const char* name, unsigned index, Ipv4Address address) {
    NetworkInterface entry;
    entry.name = name;
    entry.index = index;
    entry.address = address;
    entry.prefixLength = 24;
    entry.broadcast = address | 0xFFu;
    entry.up = entry.canBroadcast = true;
    return entry;
}

TEST_P(BoardLineOfAScannedBoard, NotesWhereItWasHeardAndItsWarnings) {
    const HeardCase& c = GetParam();
    const std::vector<NetworkInterface> computer = {Own("lan0", 2, 0xC0000201u),
                                                    Own("wlan0", 3, 0xC6336401u)};
    BoardTable table;
    const BoardRecord record = Board{.ipAddress = c.address}.Record();
    for (unsigned index : c.heardOn) {
        // Stays empty when no interface of the computer has this index, as with index 0 in the
        // last case.
        std::string name;
        for (const NetworkInterface& own : computer) {
            if (own.index == index) name = own.name;
        }
        // The same record is added once for each interface, as when one board's reply arrives by
        // several ways. The table must merge them into one entry, which the size check below
        // confirms.
        table.Add(record, ReplySource{c.address, index, name});
    }
    // Has to follow the last Add, because the warnings depend on all the interfaces a board was
    // heard on.
    table.ComputeWarnings(computer);
    ASSERT_EQ(table.Size(), 1u);
    EXPECT_EQ(BoardLine::Notes(table.Entries().front()), c.notes);
}

INSTANTIATE_TEST_SUITE_P(
    Scans, BoardLineOfAScannedBoard,
    ::testing::Values(
        HeardCase{"InItsInterfacesSubnet", 0xC000020Au, {2}, "Heard on lan0"},
        HeardCase{"TwoInterfacesFirstHeardFirst", 0xC000020Au, {3, 2}, "Heard on wlan0, lan0"},
        HeardCase{"ForeignSubnet",
                  0xCB007132u,
                  {3},
                  "Heard on wlan0\naddress 203.0.113.50 is outside the subnet of wlan0: "
                  "configurable from here, not reachable by TCP"},
        HeardCase{"ThisComputersAddressAndAForeignSubnet",
                  0xC0000201u,
                  {3},
                  "Heard on wlan0\naddress 192.0.2.1 is outside the subnet of wlan0: "
                  "configurable from here, not reachable by TCP\n"
                  "address 192.0.2.1 is this computer's (lan0)"},
        HeardCase{"InterfaceTheSystemDidNotName", 0xC000020Au, {0}, ""}),
    [](const ::testing::TestParamInfo<HeardCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvane
