// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "cli/DeviceFormat.h"
#include "support/Board.h"

using namespace quorvane;
using namespace quorvane::testing;

namespace {

TEST(DeviceFormat, TableColumnsAlignWhateverTheWidthOfTheTexts) {
    // A high ISO-8859-1 byte is two bytes of UTF-8 but one column.
    const std::vector<EnetPacket> devices = {
        Board{.mac = MacEndingIn(1), .serialNumber = "S", .deviceName = "Caf\xE9"}.Record(),
        Board{.mac = MacEndingIn(2), .serialNumber = "SN00000002", .deviceName = "Long device name"}
            .Record()};
    std::istringstream table(cli::FormatTable(devices));
    std::vector<std::size_t> macColumn;
    for (std::string line; std::getline(table, line);) {
        // The header line holds no address, so its column is found by the title "MAC"; the board
        // rows are found by the address prefix they share.
        const auto at =
            line.find("00-0A") != std::string::npos ? line.find("00-0A") : line.find("MAC");
        std::size_t columns = 0;
        // Counts the bytes before the MAC column that start a character, skipping UTF-8
        // continuation bytes (10xxxxxx). "é" is C3 A9: C3 & 0xC0 is 0xC0 and counts, A9 & 0xC0 is
        // 0x80 and does not, so "Café" takes five bytes but four columns.
        for (std::size_t i = 0; i < at; ++i)
            columns += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
        macColumn.push_back(columns);
    }
    // One header and two boards; a shorter table must stop here, before the indexing below.
    ASSERT_EQ(macColumn.size(), 3u);
    EXPECT_EQ(macColumn[0], macColumn[1]);
    EXPECT_EQ(macColumn[1], macColumn[2]);
}

TEST(DeviceFormat, FirmwareTextIsVersionSpaceDate) {
    EnetPacket r = Board{}.Record();
    EXPECT_EQ(FirmwareText(r), "v1.23 2024-05-17");
    // With both fields zeroed, only the "v" and the separating space remain.
    std::memset(r.firmwareVersion, 0, sizeof r.firmwareVersion);
    std::memset(r.firmwareDate, 0, sizeof r.firmwareDate);
    EXPECT_EQ(FirmwareText(r), "v ");
    std::memcpy(r.firmwareVersion, "12345", 5);  // fills the field: no NUL, date not swallowed
    std::memcpy(r.firmwareDate, "2020-01-01", 10);
    EXPECT_EQ(FirmwareText(r), "v12345 2020-01-01");
}

}  // namespace
