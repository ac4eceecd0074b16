// SPDX-License-Identifier: MIT
// quorvane-cli scan against the simulator, in every output format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "E2eSupport.h"

namespace quorvane::e2e {
namespace {

using nlohmann::ordered_json;

ordered_json Board(const char* mac, unsigned type, const char* label, const char* serial,
                   const char* name, const char* ip, const char* mask, const char* gateway,
                   bool dhcp, const char* version, const char* date, std::vector<bool> dsw,
                   unsigned port, unsigned baudCode, std::optional<unsigned> baud) {
    ordered_json j;
    j["mac"] = mac;
    j["device_type"] = type;
    j["label"] = label;
    j["serial_number"] = serial;
    j["device_name"] = name;
    j["ip_address"] = ip;
    j["subnet_mask"] = mask;
    j["gateway"] = gateway;
    j["dhcp"] = dhcp;
    j["firmware_version"] = version;
    j["firmware_date"] = date;
    j["dsw"] = dsw;
    j["tcp_port"] = port;
    j["baud_code"] = baudCode;
    if (baud) {
        j["baud"] = *baud;
    } else {
        j["baud"] = nullptr;
    }
    return j;
}

// Boards in the CLI's own JSON form, derived keys (label, baud) included, so that the CLI's
// output of a scan must equal this file: a round trip through the wire.
const std::vector<ordered_json>& Boards() {
    static const std::vector<ordered_json> boards = {
        // A control byte and two high ISO-8859-1 bytes (0xE9, 0xFF) in the name.
        Board("00-0A-1B-2C-3D-4E", 201, "ZAQENET", "SN-0000001", "Caf\u00e9\u0001\u00ff",
              "192.168.1.50", "255.255.255.0", "192.168.1.1", false, "2.10", "2024-01-31",
              {true, false, true, false}, 4001, 3, 9600),
        // Every text field full (no NUL on the wire); a baud code past the table.
        Board("00-0A-1B-2C-3D-4F", 7, "Unknown", "0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
              "10.20.30.40", "255.0.0.0", "10.0.0.1", true, "10.99", "2099-12-31",
              {true, true, true, true}, 65535, 9, std::nullopt),
        // Quotes, a comma and a backslash: CSV quoting and table escaping.
        Board("02-00-00-00-00-01", 201, "ZAQENET", "S3", "Hall \"B\", rack\\2", "172.16.0.9",
              "255.255.0.0", "0.0.0.0", false, "1.0", "2020-02-29", {false, false, false, true}, 0,
              0, 1200),
        // Empty texts and zero addresses.
        Board("02-00-00-00-00-02", 0, "Unknown", "", "", "0.0.0.0", "0.0.0.0", "0.0.0.0", false,
              "", "", {false, false, false, false}, 23, 7, 115200),
    };
    return boards;
}

std::string BoardsDocument() {
    ordered_json doc;
    doc["devices"] = Boards();
    return doc.dump(2);
}

// The simulator answers twice for every board and adds datagrams of 60, 116 and 118 bytes to
// each burst; none of those may become a device, and a board heard twice is one entry.
class ScanFormats : public ::testing::Test {
protected:
    static constexpr std::size_t COPIES = 1;
    TempFile m_file{BoardsDocument()};
    Simulator m_sim{{"--boards", m_file.Path(), "--duplicate", "1", "--malformed"}};
};

TEST_F(ScanFormats, JsonCarriesEveryFieldOfEveryBoard) {
    const ProgramResult run = RunCli({"scan", "--timeout", "1", "--format", "json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json doc = nlohmann::json::parse(run.out);
    ASSERT_TRUE(doc.contains("devices")) << run.out;
    ASSERT_EQ(doc["devices"].size(), Boards().size() * COPIES) << run.out;
    std::map<std::string, int> seen;
    for (const nlohmann::json& device : doc["devices"]) {
        const std::string mac = device.value("mac", "");
        ++seen[mac];
        const auto board = std::find_if(Boards().begin(), Boards().end(),
                                        [&](const ordered_json& b) { return b["mac"] == mac; });
        ASSERT_NE(board, Boards().end()) << "unexpected device " << device.dump();
        // Key by key, so that a difference names its field.
        for (const auto& [key, value] : board->items()) {
            EXPECT_EQ(device[key], nlohmann::json(value)) << mac << " " << key;
        }
        EXPECT_EQ(device["interfaces"], nlohmann::json::array({"lan0"})) << mac;
        EXPECT_TRUE(device["warnings"].is_array()) << mac;
        EXPECT_EQ(device.size(), board->size() + 2) << device.dump();
    }
    for (const ordered_json& board : Boards()) {
        EXPECT_EQ(seen[board["mac"].get<std::string>()], static_cast<int>(COPIES)) << board["mac"];
    }
    // The name's bytes arrive as they are: U+0001 and U+00E9 U+00FF, not escapes.
    EXPECT_EQ(doc["devices"][0]["device_name"], "Caf\u00e9\u0001\u00ff");
}

// The table's rows, without the footnotes after them and without the marker column that leads
// when a board has a warning (every board outside the lab's subnet has one).
std::vector<std::string> TableRows(const std::string& out) {
    std::vector<std::string> rows;
    for (const std::string& line : Lines(out)) {
        if (line.empty()) break;
        rows.push_back(line);
    }
    if (!rows.empty() && rows[0].rfind("   Type", 0) == 0) {
        for (std::string& row : rows) row.erase(0, 3);
    }
    return rows;
}

// Each board's line holds its cells in the order of the columns.
void ExpectRowHolds(const std::string& row, const std::vector<std::string>& cells) {
    std::size_t at = 0;
    for (const std::string& cell : cells) {
        const std::size_t found = row.find(cell, at);
        ASSERT_NE(found, std::string::npos) << "'" << cell << "' not in order in: " << row;
        at = found + cell.size();
    }
}

TEST_F(ScanFormats, TableShowsEveryColumnAndEscapesControlBytes) {
    const ProgramResult run = RunCli({"scan", "--timeout", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = TableRows(run.out);
    ASSERT_EQ(lines.size(), 1 + Boards().size() * COPIES) << run.out;
    ExpectRowHolds(lines[0], {"Type", "Serial Number", "MAC Address", "Device Name", "IP Address",
                              "DHCP", "Firmware", "TCP Port", "Baud", "Interface"});
    // Display forms written out by hand: the control byte as \x01, the backslash doubled, the
    // high bytes as their characters.
    const std::map<std::string, std::vector<std::string>> expected = {
        {"00-0A-1B-2C-3D-4E",
         {"ZAQENET ", "SN-0000001", "00-0A-1B-2C-3D-4E", "Caf\u00e9\\x01\u00ff", "192.168.1.50",
          "Disabled", "v2.10 2024-01-31", "4001", "9600", "lan0"}},
        {"00-0A-1B-2C-3D-4F",
         {"Unknown ", "0123456789", "00-0A-1B-2C-3D-4F", "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
          "10.20.30.40", "Enabled", "v10.99 2099-12-31", "65535", "115200"}},
        {"02-00-00-00-00-01",
         {"ZAQENET ", "S3", "02-00-00-00-00-01", "Hall \"B\", rack\\\\2", "172.16.0.9", "Disabled",
          "v1.0 2020-02-29", "0", "1200"}},
        {"02-00-00-00-00-02",
         {"Unknown ", "02-00-00-00-00-02", "0.0.0.0", "Disabled", "23", "115200"}},
    };
    std::map<std::string, int> rows;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const auto board = std::find_if(expected.begin(), expected.end(), [&](const auto& e) {
            return line.find(e.first) != std::string::npos;
        });
        ASSERT_NE(board, expected.end()) << line;
        ++rows[board->first];
        EXPECT_EQ(line.rfind(board->second.front(), 0), 0u) << "label first: " << line;
        ExpectRowHolds(line, board->second);
    }
    for (const auto& [mac, cells] : expected) EXPECT_EQ(rows[mac], static_cast<int>(COPIES)) << mac;
    // Not one raw control byte reaches the terminal.
    for (const char c : run.out) {
        const unsigned char u = static_cast<unsigned char>(c);
        EXPECT_FALSE(u < 0x20 && u != '\n') << "control byte " << static_cast<int>(u);
    }
}

// A text as the table shows it: control characters as \xNN, the backslash doubled.
std::string Escaped(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const bool c1 = c == 0xC2 && i + 1 < utf8.size() &&
                        static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(utf8[i + 1]) <= 0x9F;
        char hex[8];
        if (c < 0x20 || c == 0x7F || c1) {
            std::snprintf(hex, sizeof hex, "\\x%02X",
                          c1 ? static_cast<unsigned char>(utf8[++i]) : c);
            out += hex;
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string CsvText(const nlohmann::json& value) {
    if (value.is_null()) return "";
    if (value.is_string()) return Escaped(value.get<std::string>());
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_array()) {
        std::string text;
        for (const auto& on : value) {
            if (!text.empty()) text += ';';
            text += on ? "On" : "Off";
        }
        return text;
    }
    return value.dump();
}

TEST_F(ScanFormats, CsvHasTheJsonColumnsAndValues) {
    const ProgramResult run = RunCli({"scan", "--timeout", "1", "--format", "csv"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::vector<std::string>> records = ParseCsv(run.out);
    ASSERT_EQ(records.size(), 1 + Boards().size() * COPIES) << run.out;
    const std::vector<std::string> columns = {
        "mac",           "device_type", "label",    "serial_number", "device_name",
        "ip_address",    "subnet_mask", "gateway",  "dhcp",          "firmware_version",
        "firmware_date", "dsw",         "tcp_port", "baud_code",     "baud"};
    std::vector<std::string> header = columns;
    header.insert(header.end(), {"interfaces", "warnings"});
    ASSERT_EQ(records[0], header);
    std::map<std::string, int> seen;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const std::vector<std::string>& record = records[r];
        ASSERT_EQ(record.size(), header.size()) << "record " << r;
        EXPECT_EQ(record[columns.size()], "lan0") << record[0];
        const auto board = std::find_if(Boards().begin(), Boards().end(),
                                        [&](const auto& b) { return b["mac"] == record[0]; });
        ASSERT_NE(board, Boards().end()) << record[0];
        ++seen[record[0]];
        for (std::size_t c = 0; c < columns.size(); ++c) {
            EXPECT_EQ(record[c], CsvText((*board)[columns[c]])) << record[0] << " " << columns[c];
        }
    }
    for (const ordered_json& board : Boards()) {
        EXPECT_EQ(seen[board["mac"].get<std::string>()], static_cast<int>(COPIES));
    }
}

std::set<std::string> ScannedMacs(const std::vector<std::string>& extra,
                                  std::size_t* listed = nullptr) {
    std::vector<std::string> args = {"scan", "--timeout", "1", "--format", "json"};
    args.insert(args.end(), extra.begin(), extra.end());
    const ProgramResult run = RunCli(args);
    std::set<std::string> macs;
    if (run.exitCode != 0) {
        ADD_FAILURE() << "exit " << run.exitCode << ": " << run.err;
        return macs;
    }
    const nlohmann::json doc = nlohmann::json::parse(run.out);
    for (const auto& d : doc["devices"]) macs.insert(d["mac"].get<std::string>());
    if (listed) *listed = doc["devices"].size();
    return macs;
}

std::set<std::string> GeneratedMacs(std::size_t count) {
    std::set<std::string> macs;
    for (std::size_t n = 1; n <= count; ++n) {
        char text[18];
        std::snprintf(text, sizeof text, "02-51-56-%02X-%02X-%02X",
                      static_cast<unsigned>(n >> 16) & 0xFF, static_cast<unsigned>(n >> 8) & 0xFF,
                      static_cast<unsigned>(n) & 0xFF);
        macs.insert(text);
    }
    return macs;
}

TEST(GeneratedBoards, BothTypesAreListedWithTheirLabels) {
    Simulator sim({"--count", "12", "--unknown-every", "4"});
    const ProgramResult run = RunCli({"scan", "--timeout", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = TableRows(run.out);
    ASSERT_EQ(lines.size(), 13u) << run.out;
    int unknown = 0;
    int known = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].rfind("Unknown ", 0) == 0) ++unknown;
        if (lines[i].rfind("ZAQENET ", 0) == 0) ++known;
    }
    EXPECT_EQ(unknown, 3);
    EXPECT_EQ(known, 9);
    std::size_t listed = 0;
    EXPECT_EQ(ScannedMacs({}, &listed), GeneratedMacs(12));
    EXPECT_EQ(listed, 12u);
}

// A board on a foreign subnet answers by broadcast; the scan must hear it all the same.
TEST(ReplyModes, BroadcastRepliesAreFound) {
    Simulator sim({"--count", "5", "--reply", "broadcast"});
    EXPECT_EQ(ScannedMacs({}), GeneratedMacs(5));
    EXPECT_NE(sim.Log().find("to 255.255.255.255:"), std::string::npos) << sim.Log();
}

TEST(ReplyModes, DirectedBroadcastScanIsAnswered) {
    Simulator sim({"--count", "5"});
    EXPECT_EQ(ScannedMacs({"--broadcast", "192.0.2.255"}), GeneratedMacs(5));
}

// --share-port lets several simulators listen on port 10004; a broadcast reaches each of them.
// Without it a port in use is refused, naming why.
TEST(ReplyModes, TwoSimulatorsShareThePortOnlyWhenAsked) {
    TempFile file(BoardsDocument());
    Simulator generated({"--count", "3"});
    ChildProcess second({SimulatorPath(), "--bind", "0.0.0.0", "--count", "2000"}, {});
    EXPECT_EQ(second.Wait(START_LIMIT), 1) << second.Stderr();
    EXPECT_NE(second.Stderr().find("Address already in use: another program (a simulator?) "
                                   "listens there; --share-port shares it"),
              std::string::npos)
        << second.Stderr();
    Simulator replayed({"--boards", file.Path(), "--reply", "broadcast", "--share-port"});
    std::set<std::string> expected = GeneratedMacs(3);
    for (const ordered_json& board : Boards()) expected.insert(board["mac"].get<std::string>());
    std::size_t listed = 0;
    EXPECT_EQ(ScannedMacs({}, &listed), expected);
    EXPECT_EQ(listed, expected.size());
}

// Bound to loopback, a broadcast reply goes to 127.255.255.255 and still reaches the scanner.
TEST(ReplyModes, LoopbackBroadcastReachesTheScanner) {
    Simulator sim({"--bind", "127.0.0.1", "--count", "3", "--reply", "broadcast"});
    EXPECT_EQ(ScannedMacs({"--broadcast", "127.0.0.1"}), GeneratedMacs(3));
    EXPECT_NE(sim.Log().find("to 127.255.255.255:"), std::string::npos) << sim.Log();
}

TEST(NoBoards, ScanWithoutASimulatorSaysNoDevicesFound) {
    const ProgramResult run = RunCli({"scan", "--timeout", "1"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("No devices found"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

TEST(NoBoards, EveryReplyDroppedSaysNoDevicesFound) {
    Simulator sim({"--count", "5", "--drop", "1"});
    const ProgramResult run = RunCli({"scan", "--timeout", "1", "--format", "json"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("No devices found"), std::string::npos) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out), nlohmann::json::parse(R"({"devices": []})"));
    // The request did arrive: the silence is the simulator's doing.
    EXPECT_NE(sim.Log().find("discovery request from 192.0.2.1:"), std::string::npos) << sim.Log();
}

TEST(Misbehaviour, DelayedRepliesWithinTheWindowAreAllListed) {
    Simulator sim({"--count", "20", "--delay-ms", "100-400"});
    std::vector<std::string> args = {"scan", "--timeout", "2", "--format", "json"};
    const ProgramResult run = RunCli(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json doc = nlohmann::json::parse(run.out);
    std::set<std::string> macs;
    for (const auto& d : doc["devices"]) macs.insert(d["mac"].get<std::string>());
    EXPECT_EQ(macs, GeneratedMacs(20));
}

// A thousand replies leave in batches; the scan's buffer holds them all even unread.
TEST(Misbehaviour, AThousandBoardsAreAllListed) {
    Simulator sim({"--count", "1000"});
    std::size_t listed = 0;
    EXPECT_EQ(ScannedMacs({}, &listed), GeneratedMacs(1000));
    EXPECT_EQ(listed, 1000u);
}

}  // namespace
}  // namespace quorvane::e2e
