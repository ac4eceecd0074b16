// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "cli/BoardFormat.h"
#include "support/Board.h"

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// Builds board entries by hand and checks the table and the firmware text made from them, with no
// network involved. Entry wraps a test board's record with a fixed sender, which the warning
// footnotes print, and by default one interface and no warnings. The tests split a table into
// lines, so they can compare positions row by row.
BoardEntry Entry(const Board& board, std::vector<std::string> interfaces = {"eth0"},
                 std::vector<std::string> warnings = {}) {
    BoardEntry e;
    e.record = board.Record();
    e.sender = 0xC0A80132;  // 192.168.1.50
    e.interfaces = std::move(interfaces);
    e.warnings = std::move(warnings);
    return e;
}

TEST(BoardFormat, TableColumnsAlignWhateverTheWidthOfTheTexts) {
    // A high ISO-8859-1 byte is two bytes of UTF-8 but one column.
    const std::vector<BoardEntry> devices = {
        Entry(Board{.mac = MacEndingIn(1), .serialNumber = "S", .deviceName = "Caf\xE9"}),
        Entry(Board{.mac = MacEndingIn(2),
                    .serialNumber = "SN00000002",
                    .deviceName = "Long device name"})};
    std::istringstream table(cli::FormatTable(devices));
    std::vector<std::size_t> macColumn;
    for (std::string line; std::getline(table, line);) {
        // Board rows are measured at the start of their MAC, the header row at the word MAC.
        const auto at =
            line.find("00-0A") != std::string::npos ? line.find("00-0A") : line.find("MAC");
        std::size_t columns = 0;
        // Counts each byte except UTF-8 continuation bytes, those of the form 10xxxxxx: Café takes
        // five bytes but four columns.
        for (std::size_t i = 0; i < at; ++i)
            columns += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
        macColumn.push_back(columns);
    }
    ASSERT_EQ(macColumn.size(), 3u);
    EXPECT_EQ(macColumn[0], macColumn[1]);
    EXPECT_EQ(macColumn[1], macColumn[2]);
}

TEST(BoardFormat, TableNamesTheInterfacesAndMarksWarningsWithAFootnoteEach) {
    const std::string plain = cli::FormatTable({Entry(Board{}, {"eth0", "wlan0"})});
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(plain.rfind("Type ", 0), 0u) << "no marker column without a warning:\n" << plain;
    EXPECT_NE(plain.find("  Interface\n"), std::string::npos) << plain;
    EXPECT_NE(plain.find("  eth0, wlan0\n"), std::string::npos) << plain;

    const std::string marked =
        cli::FormatTable({Entry(Board{.mac = MacEndingIn(1)}),
                          Entry(Board{.mac = MacEndingIn(2)}, {"eth1"}, {"first", "second\x1B"})});
    std::istringstream lines(marked);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    // Six lines: the header, two boards, an empty line and one footnote for each of the two
    // warnings.
    ASSERT_EQ(rows.size(), 6u) << marked;
    EXPECT_EQ(rows[0].rfind("   Type ", 0), 0u) << marked;
    EXPECT_EQ(rows[1].rfind("   ZAQENET ", 0), 0u) << marked;
    EXPECT_EQ(rows[2].rfind("!  ZAQENET ", 0), 0u) << marked;
    EXPECT_EQ(rows[3], "");
    EXPECT_EQ(rows[4], "! 00-0A-1B-2C-3D-02 (from 192.168.1.50): first");
    // The escape character comes out as four visible characters, so a warning can't send control
    // codes to the terminal.
    EXPECT_EQ(rows[5], "! 00-0A-1B-2C-3D-02 (from 192.168.1.50): second\\x1B");
}

TEST(BoardFormat, FirmwareTextIsVersionSpaceDate) {
    BoardRecord r = Board{}.Record();
    EXPECT_EQ(FirmwareText(r), "v1.23 2024-05-17");
    std::memset(r.firmwareVersion, 0, sizeof r.firmwareVersion);
    std::memset(r.firmwareDate, 0, sizeof r.firmwareDate);
    // The v and the space stay even when both fields are empty.
    EXPECT_EQ(FirmwareText(r), "v ");
    std::memcpy(r.firmwareVersion, "12345", 5);  // fills the field: no NUL, date not swallowed
    std::memcpy(r.firmwareDate, "2020-01-01", 10);
    EXPECT_EQ(FirmwareText(r), "v12345 2020-01-01");
}

}  // namespace
