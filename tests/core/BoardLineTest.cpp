// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "core/discovery/BoardLine.h"
#include "core/discovery/DiscoveryScan.h"
#include "support/Board.h"

namespace quorvane {
namespace {

using testing::Board;

struct LineCase {
    const char* name;
    Board board;
    const char* text;
    const char* words;
};

class BoardLineOfARecord : public ::testing::TestWithParam<LineCase> {};

TEST_P(BoardLineOfARecord, ReadsEachField) {
    const LineCase& c = GetParam();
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
    const BoardEntry plain = Entry(1, {"", ""}, {});
    EXPECT_EQ(BoardLine::MarkedText(plain), line);
    EXPECT_EQ(BoardLine::Notes(plain), "");

    const BoardEntry warned = Entry(1, {"lan0", "lan\x01"}, {"DHCP is on but no address"});
    EXPECT_EQ(BoardLine::MarkedText(warned), line);
    EXPECT_EQ(BoardLine::Notes(warned), "Heard on lan0, lan\\x01\nDHCP is on but no address");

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
    const BoardEntry board = Entry(1, {"wl\xC3\xA4n0", "", "tap\x1B]0;x\x07", "bad\xFF"},
                                   {"address 10.0.0.1 is outside the subnet of tap\x1B]0;x\x07"});
    EXPECT_EQ(BoardLine::Notes(board),
              "Heard on wl\xC3\xA4n0, tap\\x1B]0;x\\x07, bad\\xFF\n"
              "address 10.0.0.1 is outside the subnet of tap\\x1B]0;x\\x07");
}

}  // namespace
}  // namespace quorvane
