// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <set>
#include <string>

#include "core/formats/BoardJson.h"
#include "core/wire/TextField.h"
#include "sim/BoardGenerator.h"
#include "sim/BoardSource.h"
#include "support/Board.h"

namespace quorvane::sim {
namespace {

using testing::SameBoard;
using testing::ValueOf;

// Simulated boards come from two sources, generated by count or read from a JSON file, and these
// tests cover both. LoadBoards picks the source from a SimConfig, then applies the options for
// ignored configuration and a shared address to the result. It refuses a bad configuration with
// std::invalid_argument, which LoadError turns into a string so that tests can compare the
// message, including the option name it starts with. The file tests write their JSON through the
// BoardsFile fixture, whose Write returns a configuration pointing at the scratch file.
TEST(GenerateBoards, ManyBoardsHaveDistinctMacsAndSerials) {
    const std::vector<SimBoard> boards = GenerateBoards(SIM_MAX_BOARDS, 0);
    std::set<std::string> macs;
    std::set<std::string> serials;
    for (const SimBoard& b : boards) {
        macs.insert(FormatMac(6, b.record.mac));
        serials.insert(FieldBytes(b.record.serialNumber, ENET_SERIAL_LEN));
        ASSERT_EQ(ValueOf(b.record.deviceType), ENET_DEVICE_TYPE);
    }
    EXPECT_EQ(macs.size(), SIM_MAX_BOARDS);
    EXPECT_EQ(serials.size(), SIM_MAX_BOARDS);
}

TEST(GenerateBoards, EveryKthBoardIsOfAnotherType) {
    const std::vector<SimBoard> boards = GenerateBoards(10, 3);
    for (std::size_t i = 0; i < boards.size(); ++i) {
        // Counted from 1: with a step of 3, the boards at indices 2, 5 and 8 get the unknown type.
        const bool unknown = (i + 1) % 3 == 0;
        EXPECT_EQ(ValueOf(boards[i].record.deviceType),
                  unknown ? SIM_UNKNOWN_TYPE : ENET_DEVICE_TYPE)
            << i;
    }
}

// What the simulator generates survives the CLI's JSON form, so a scan of it can be replayed.
TEST(GenerateBoards, SurviveTheJsonRoundTrip) {
    std::vector<BoardRecord> records;
    // A step of 4 mixes unknown types in, so the round trip covers both kinds of board.
    for (const SimBoard& b : GenerateBoards(20, 4)) records.push_back(b.record);
    // Goes through the dumped text and not just the JSON object, so escaping and parsing are
    // covered too.
    const std::vector<SimBoard> back = BoardsFromJsonText(RecordsToJson(records).dump());
    ASSERT_EQ(back.size(), records.size());
    for (std::size_t i = 0; i < back.size(); ++i)
        EXPECT_TRUE(SameBoard(back[i].record, records[i]));
}

// The message LoadBoards refuses the configuration with, or "" when it accepts it.
std::string LoadError(const SimConfig& config) {
    // Only std::invalid_argument counts as a refusal; an exception of another type escapes and
    // fails the test.
    try {
        LoadBoards(config);
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "";
}

// Owns one scratch file per test, created in SetUp and deleted in TearDown.
class BoardsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkstemp fills in the X characters in place and creates the file; only the name is needed
        // later, so the descriptor is closed at once.
        char name[] = "/tmp/quorvane-boards-XXXXXX";
        const int fd = ::mkstemp(name);
        ASSERT_GE(fd, 0);
        ::close(fd);
        m_path = name;
    }
    void TearDown() override { std::remove(m_path.c_str()); }
    SimConfig Write(const std::string& text) {
        std::ofstream(m_path, std::ios::binary) << text;
        SimConfig config;
        config.boardsFile = m_path;
        return config;
    }
    std::string m_path;
};

TEST_F(BoardsFile, ReadsTheCliJsonFormIncludingLatin1Names) {
    // U+00E9 is the single byte 0xE9 in the field; \u0001 a control byte.
    const SimConfig config = Write(R"({"devices": [
        {"mac": "00-0A-1B-2C-3D-4E", "device_type": 201, "device_name": "Caf\u00e9\u0001",
         "ip_address": "192.168.1.50", "dhcp": true, "tcp_port": 515, "baud_code": 3},
        {"mac": "00:0a:1b:2c:3d:4f", "device_type": 7}]})");
    const std::vector<SimBoard> boards = LoadBoards(config);
    ASSERT_EQ(boards.size(), 2u);
    const BoardRecord& a = boards[0].record;
    // One byte for the accented letter, where UTF-8 would take two, C3 A9.
    EXPECT_EQ(FieldBytes(a.deviceName, ENET_NAME_LEN), "Caf\xE9\x01");
    EXPECT_EQ(ValueOf(a.ipAddress), 0xC0A80132u);
    EXPECT_EQ(ValueOf(a.dhcp), 1);
    EXPECT_EQ(ValueOf(a.tcpPort), 515);
    EXPECT_EQ(ValueOf(a.baudCode), 3);
    EXPECT_EQ(ValueOf(boards[1].record.deviceType), 7u);
    // The file has this MAC in lower case with colons; formatting gives upper case with dashes.
    EXPECT_EQ(FormatMac(6, boards[1].record.mac), "00-0A-1B-2C-3D-4F");
    EXPECT_FALSE(boards[0].ignoresConfig);
}

TEST_F(BoardsFile, IgnoreConfigMarksTheBoardsItNames) {
    SimConfig config = Write(R"({"devices": [{"mac": "00-0A-1B-2C-3D-4E"},
                                             {"mac": "00-0A-1B-2C-3D-4F"}]})");
    // Matched by value, not by spelling: the option's MAC is in lower case and the file's in upper
    // case.
    config.ignoreConfigFor = {*ParseMac("00-0a-1b-2c-3d-4f")};
    std::vector<SimBoard> boards = LoadBoards(config);
    EXPECT_FALSE(boards[0].ignoresConfig);
    EXPECT_TRUE(boards[1].ignoresConfig);

    // The list is emptied first, so that only the general switch can mark the boards.
    config.ignoreConfigFor.clear();
    config.ignoreConfig = true;
    boards = LoadBoards(config);
    EXPECT_TRUE(boards[0].ignoresConfig && boards[1].ignoresConfig);
}

struct BadFileRow {
    const char* name;
    const char* text;
    const char* expected;  // in the message
    friend std::ostream& operator<<(std::ostream& os, const BadFileRow& row) {
        return os << row.name;
    }
};

// BoardsFile already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BadBoardsFile : public BoardsFile, public ::testing::WithParamInterface<BadFileRow> {};

TEST_P(BadBoardsFile, IsRefusedNamingTheOptionAndTheFault) {
    const std::string message = LoadError(Write(GetParam().text));
    // The option must open the message, while the expected fragment may stand anywhere in it.
    EXPECT_EQ(message.rfind("--boards: ", 0), 0u) << message;
    EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
}

// Each fragment pins down where or why a file is refused. In SecondEntryBad the first entry is
// valid and the second has a 27-character name, so the message must carry index 1 and not 0.
INSTANTIATE_TEST_SUITE_P(
    Files, BadBoardsFile,
    ::testing::Values(
        BadFileRow{"NotJson", "{\"devices\": [", "not valid JSON"},
        BadFileRow{"NoDevices", "{\"boards\": []}", "devices"},
        BadFileRow{"BadMac", R"({"devices": [{"mac": "00-0A"}]})", "devices[0].mac"},
        // Regression: a MAC of another JSON type was reported as missing.
        BadFileRow{"MacNotAString", R"({"devices": [{"mac": 42}]})", "mac: not a string"},
        BadFileRow{"MacMissing", R"({"devices": [{"serial_number": "X"}]})", "mac: missing"},
        BadFileRow{"SecondEntryBad",
                   R"({"devices": [{"mac": "00-0A-1B-2C-3D-4E"}, {"mac": "00-0A-1B-2C-3D-4F",
                       "device_name": "twenty-seven characters abc"}]})",
                   "devices[1].device_name"},
        BadFileRow{"WrongType", R"({"devices": [{"mac": "00-0A-1B-2C-3D-4E", "tcp_port": "x"}]})",
                   "tcp_port"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoardsFile, AMissingFileIsNamed) {
    SimConfig config;
    // The fixture created m_path itself, so the name with this suffix is one that does not exist.
    config.boardsFile = m_path + ".absent";
    EXPECT_EQ(LoadError(config).rfind("--boards: cannot read " + *config.boardsFile, 0), 0u)
        << LoadError(config);
}

// Regression: --boards /dev/zero read until memory ran out.
TEST(LoadBoards, AnEndlessFileIsRefusedAtTheSizeLimit) {
    SimConfig config;
    // This device never reports an end of file, so the limit has to take effect while reading.
    config.boardsFile = "/dev/zero";
    EXPECT_EQ(LoadError(config), "--boards: /dev/zero: larger than 64 MiB");
}

TEST(LoadBoards, IgnoreConfigForABoardNotEmulatedIsRefused) {
    SimConfig config;
    config.count = 3;
    // A well-formed MAC that none of the three generated boards has.
    config.ignoreConfigFor = {*ParseMac("00-0A-1B-2C-3D-4E")};
    EXPECT_EQ(LoadError(config).rfind("--ignore-config-for: 00-0A-1B-2C-3D-4E", 0), 0u);
    // Generated MACs count up in the last byte from 01, so 03 is the third board, at index 2.
    config.ignoreConfigFor = {*ParseMac("02-51-56-00-00-03")};
    EXPECT_TRUE(LoadBoards(config)[2].ignoresConfig);
}

TEST(LoadBoards, ASharedAddressPutsEveryBoardAtItWithDhcpOffAndTheirMacsApart) {
    SimConfig config;
    config.count = 6;  // board 3 and 6 have DHCP on when generated
    // 192.168.0.10.
    config.sharedAddress = 0xC0A8000Au;
    const std::vector<SimBoard> boards = LoadBoards(config);
    ASSERT_EQ(boards.size(), 6u);
    for (const SimBoard& b : boards) {
        EXPECT_EQ(Ipv4Address{b.record.ipAddress}, 0xC0A8000Au);
        EXPECT_EQ(b.record.dhcp, 0);
    }
    // With one address for all, the MAC is what still tells the boards apart; the first and last
    // are compared.
    EXPECT_NE(boards[0].record.mac[5], boards[5].record.mac[5]);
}

}  // namespace
}  // namespace quorvane::sim
