// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/discovery/SendConfiguration.h"
#include "core/wire/ConfigurationCommand.h"
#include "support/Board.h"
#include "support/Bytes.h"
#include "support/FakeTransport.h"

namespace quorvane {
namespace {

using testing::Slice;

// Checks the command for a board byte by byte against literal values, then the way back from a
// board's record to settings, the check on device names and the sending. Static() gives a
// baseline, a case edits it, Encoded() turns it into bytes and Slice cuts out the inclusive range
// to compare. The expected bytes are written out rather than computed, so a field that moves shows
// as a mismatch at its offset. The last test puts a fake transport behind the send and looks at
// the status, the closes and the logged lines.
const std::uint8_t kMac[6] = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};

// Cases lean on these values beyond the ones they edit: the 26-character name case expects port
// 515 right behind the name.
ConfigSettings Static() {
    ConfigSettings s;
    s.ipAddress = 0xC0A80132;   // 192.168.1.50
    s.subnetMask = 0xFFFFFF00;  // 255.255.255.0
    s.gateway = 0xC0A80101;     // 192.168.1.1
    s.deviceName = "Line 1";
    s.tcpPort = 515;
    s.baud = "9600";
    return s;
}

// The command for the board at kMac, as it goes out.
std::vector<std::uint8_t> Encoded(const ConfigSettings& s) {
    return testing::Bytes(BuildConfigurationCommand(kMac, s));
}

struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*edit)(ConfigSettings&);
    std::size_t from, to;  // inclusive byte range to check
    std::vector<std::uint8_t> expected;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure
// instead of its raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CommandBytes : public ::testing::TestWithParam<Case> {};

TEST_P(CommandBytes, StandWhereTheBoardReadsThem) {
    ConfigSettings s = Static();
    GetParam().edit(s);
    EXPECT_EQ(Slice(Encoded(s), GetParam().from, GetParam().to), GetParam().expected);
}

// Numbers go out high byte first: port 515 is 2 * 256 + 3, hence 0x02, 0x03. The range 24 to 36
// holds address, mask and gateway at four bytes each, then the DHCP flag. The baud rate travels as
// a two-byte code, 57600 as 6 and 115200 as 7.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandBytes,
    ::testing::Values(
        Case{"Header", [](ConfigSettings&) {}, 0, 7, {'K', 'W', 'P', 'T', 0x00, 0x04, 0x02, 0x00}},
        Case{"Mac", [](ConfigSettings&) {}, 8, 13, {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E}},
        Case{"DhcpOnStillSendsTheStaticValues", [](ConfigSettings& s) { s.dhcp = true; }, 24, 36,
             {0xC0, 0xA8, 0x01, 0x32, 0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0xA8, 0x01, 0x01, 0x01}},
        Case{"DhcpOff", [](ConfigSettings&) {}, 36, 36, {0x00}},
        Case{"Port0", [](ConfigSettings& s) { s.tcpPort = 0; }, 83, 84, {0x00, 0x00}},
        Case{"Port515", [](ConfigSettings& s) { s.tcpPort = 515; }, 83, 84, {0x02, 0x03}},
        Case{"Port65535", [](ConfigSettings& s) { s.tcpPort = 65535; }, 83, 84, {0xFF, 0xFF}},
        Case{"Baud1200", [](ConfigSettings& s) { s.baud = "1200"; }, 85, 86, {0x00, 0x00}},
        Case{"Baud57600", [](ConfigSettings& s) { s.baud = "57600"; }, 85, 86, {0x00, 0x06}},
        Case{"Baud115200", [](ConfigSettings& s) { s.baud = "115200"; }, 85, 86, {0x00, 0x07}},
        Case{"ShortNameIsNulTerminatedAndZeroFilled", [](ConfigSettings& s) { s.deviceName = "AB"; },
             57, 82, [] {
                 // Bytes 57 to 82 are the whole 26-byte name field, so the 24 behind "AB" are
                 // checked to be zero too.
                 std::vector<std::uint8_t> v(26, 0);
                 v[0] = 'A';
                 v[1] = 'B';
                 return v;
             }()},
        Case{"Name26FillsTheFieldAndThePortFollows",
             [](ConfigSettings& s) { s.deviceName = std::string(26, 'N'); }, 57, 84, [] {
                 // A full name has no terminator. The range runs on to byte 84 so that a zero
                 // written behind the name would show up in place of the port's 0x02.
                 std::vector<std::uint8_t> v(26, 'N');
                 v.push_back(0x02);
                 v.push_back(0x03);
                 return v;
             }()}),
    [](const auto& info) { return info.param.name; });

TEST(ConfigurationCommand, BytesTheLayoutDoesNotSetAreZeroWhateverTheRecordHeld) {
    BoardRecord record;
    // With the record full of 0xAA, a byte copied through from it cannot pass for a zero.
    std::memset(&record, 0xAA, sizeof record);  // a reply with every byte set
    record.baudCode = 3;
    const std::vector<std::uint8_t> b = Encoded(SettingsOf(record));
    // The gaps between the fields, 10, 20 and 30 bytes long. Bytes 85 and 86 are left out because
    // the baud code stands there.
    for (auto [from, to] : {std::pair{14, 23}, {37, 56}, {87, 116}}) {
        for (int i = from; i <= to; ++i) EXPECT_EQ(b[i], 0) << "byte " << i;
    }
    EXPECT_EQ(b.size(), ENET_PACKET_SIZE);
}

TEST(ConfigurationCommand, SettingsOfARecordRoundTripIntoTheCommand) {
    const BoardRecord record = testing::Board{.ipAddress = 0x0A000001,
                                             .subnetMask = 0xFF000000,
                                             .gateway = 0x0A0000FE,
                                             .dhcp = 7,  // any non-zero value is on
                                             .deviceName = "Dock",
                                             .tcpPort = 10001,
                                             .baudCode = 12}  // reads as 115200
                                  .Record();
    ConfigSettings s = SettingsOf(record);
    EXPECT_EQ(s.dhcp, true);
    EXPECT_EQ(s.deviceName, "Dock");
    EXPECT_EQ(s.baud, "115200");
    const std::vector<std::uint8_t> b = Encoded(s);
    EXPECT_EQ(Slice(b, 24, 27), (std::vector<std::uint8_t>{10, 0, 0, 1}));
    // The record's 7 became true in the settings, so it goes out as 1; the flag is normalised
    // where the baud code is kept.
    EXPECT_EQ(b[36], 1);
    EXPECT_EQ(Slice(b, 85, 86), (std::vector<std::uint8_t>{0x00, 0x0C}))
        << "a code outside the table goes back as it is";
    // Without the kept code the command takes the code from the text, so "115200" now gives 7
    // instead of 12.
    s.keptBaudCode.reset();  // a rate chosen
    EXPECT_EQ(Slice(Encoded(s), 85, 86), (std::vector<std::uint8_t>{0x00, 0x07}));
}

TEST(ConfigurationCommand, DeviceNameCheck) {
    // The result converts to true when there is something to object to, so false means the name is
    // accepted. An empty name and one of exactly 26 bytes pass, 27 do not.
    EXPECT_FALSE(CheckDeviceName(""));
    EXPECT_FALSE(CheckDeviceName(std::string(26, 'x')));
    // Bytes above 0x7F are not refused as such: 0xE9 and 0xFF pass, while 0x85 below, a control
    // character in Latin-1, does not.
    EXPECT_FALSE(CheckDeviceName("Caf\xE9 \xFF"));
    EXPECT_TRUE(CheckDeviceName(std::string(27, 'x')));
    for (const char* bad : {"a\tb", "a\nb", "a\x7F", "a\x85"}) {
        EXPECT_TRUE(CheckDeviceName(bad)) << bad;
    }
    // The length is given because a string built from the literal alone would end at the zero byte
    // and be just "a".
    EXPECT_TRUE(CheckDeviceName(std::string("a\0b", 3)));
}

TEST(ConfigurationCommand, SendLogsEachFailureWithThePartsTexts) {
    testing::FakeClock clock;
    std::vector<std::string> lines;
    const auto log = [&lines](LogLevel level, const std::string& text) {
        // Notes are left out, so the exact comparison at the end sees just the more serious lines.
        if (level > LogLevel::Note) lines.push_back(text);
    };
    const BoardRecord wire = BuildConfigurationCommand(kMac, Static());
    const Ipv4Endpoint target{IPV4_LIMITED_BROADCAST, ENET_UDP_PORT};

    testing::FakeTransport ok(clock);
    EXPECT_EQ(SendConfiguration(ok, target, wire, log), SendStatus::Sent);
    ASSERT_EQ(ok.sent.size(), 1u);
    EXPECT_EQ(ok.sentTo[0], target);
    EXPECT_EQ(ok.closes, 1);
    // Has to come before the failing sends, which add to the same vector.
    EXPECT_TRUE(lines.empty());

    testing::FakeTransport refused(clock);
    refused.sendError = EACCES;
    EXPECT_EQ(SendConfiguration(refused, target, wire, log), SendStatus::SendFailed);
    EXPECT_EQ(refused.closes, 1);

    for (auto step : {SetupFailure::Step::Socket, SetupFailure::Step::Broadcast,
                      SetupFailure::Step::ReceiveTimeout}) {
        testing::FakeTransport broken(clock);
        broken.openFailure = SetupFailure{step, EPERM};
        EXPECT_EQ(SendConfiguration(broken, target, wire, log), SendStatus::SetupFailed);
        // A failed setup ends the attempt before a datagram goes out.
        EXPECT_TRUE(broken.sent.empty());
    }
    // One line for each failing run, in the order of the runs above. The texts are compared whole,
    // down to the quotes, question mark and line break of the second setsockopt form.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "sendto(-1) error = Permission denied",
                         "socket() error = Operation not permitted",
                         "setsockopt() error = 'Operation not permitted'?\n",
                         "setsockopt(SO_RCVTIMEO) error = Operation not permitted"}));
}

}  // namespace
}  // namespace quorvane
