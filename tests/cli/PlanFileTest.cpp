// SPDX-License-Identifier: MIT
// Reading a plan and checking it against a scan: pure logic, tables of cases.
#include <gtest/gtest.h>

#include <cstring>

#include "cli/PlanFile.h"
#include "cli/PlanResolution.h"
#include "core/formats/BoardExport.h"
#include "core/formats/BoardFields.h"
#include "core/wire/TextField.h"
#include "support/Board.h"

namespace quorvane::cli {
namespace {

// The setting's distance from the start of SettingFields() is the index of its cell in row.given,
// so both must keep the same order. The key has to name a setting: the subtraction means nothing
// for a pointer from outside that table. nullopt says the plan leaves the value as the board has
// it.
std::optional<std::string> Given(const PlanRow& row, const char* key) {
    return row.given[static_cast<std::size_t>(FieldByKey(key) - SettingFields().data())];
}

// Every setting is a board field under its key: a scan's CSV read back as a plan asks each board
// for the values it already has, in the board's own text form.
TEST(PlanFile, AScanCsvUneditedAsksForWhatTheBoardHas) {
    const BoardRecord board = testing::Board{}.Record();
    const PlanReadResult read = ReadPlan(FormatCsv({board}));
    // The streamed front() runs only when the assertion fails, so it is not called on an empty
    // list.
    ASSERT_TRUE(read.problems.empty()) << read.problems.front().text;
    ASSERT_EQ(read.plan.rows.size(), 1u);
    // Looping over SettingFields() instead of a fixed list of keys makes a new setting fail here
    // until a board field carries the same key.
    for (const SettingField& setting : SettingFields()) {
        const BoardField* field = BoardFieldByKey(setting.key);
        // This must stop the test, since the next line dereferences field.
        ASSERT_NE(field, nullptr) << setting.key;
        EXPECT_EQ(Given(read.plan.rows[0], setting.key), FieldText(*field, board)) << setting.key;
    }
}

TEST(PlanFile, AScanCsvEditedIsAPlanThatKeepsWhatIsEmptyAndNamesWhatItIgnores) {
    // The three rows differ in form on purpose: a full one, one with a colon-separated MAC and
    // empty cells, and one that ends after its second cell.
    const PlanReadResult read = ReadPlan(
        "mac,device_type,label,serial_number,device_name,ip_address,dhcp,tcp_port,baud_code,baud\r\n"
        "02-51-56-00-00-01,201,ZAQENET,QV00000001,Press 1,10.20.1.1,false,4001,0,1200\r\n"
        "02:51:56:00:00:02,201,ZAQENET,,,,true,,,\r\n"
        "02-51-56-00-00-03,201\r\n");
    ASSERT_TRUE(read.problems.empty()) << read.problems.front().text;
    EXPECT_EQ(read.plan.key, PlanKey::Mac) << "mac identifies when both columns are there";
    // Ignored columns come back in header order. baud_code is among them although baud is a
    // setting: the code column of a scan is not read as a second source of the rate.
    EXPECT_EQ(read.plan.ignoredColumns, (std::vector<std::string>{"device_type", "label", "baud_code"}));
    // Both the header and the row end in a comma here, so the fourth column exists without a name;
    // positions count from 1.
    EXPECT_EQ(ReadPlan("mac,,tcp_port,\n00-0A-1B-2C-3D-01,x,1,\n").plan.ignoredColumns,
              (std::vector<std::string>{"column 2 (no name)", "column 4 (no name)"}))
        << "columns without a name are said, not dropped unseen";
    ASSERT_EQ(read.plan.rows.size(), 3u);
    const PlanRow& first = read.plan.rows[0];
    EXPECT_EQ(first.line, 2u);
    EXPECT_EQ(first.serialNumber, "QV00000001");
    EXPECT_EQ(Given(first, "ip_address"), "10.20.1.1");
    EXPECT_EQ(Given(first, "baud"), "1200");
    EXPECT_EQ(Given(first, "gateway"), std::nullopt) << "no column: kept";
    const PlanRow& second = read.plan.rows[1];
    // This row was written with colons; printing the parsed bytes gives hyphens, so the separator
    // does not survive reading.
    EXPECT_EQ(FormatMac(6, second.mac->data()), "02-51-56-00-00-02");
    EXPECT_EQ(Given(second, "dhcp"), "true");
    EXPECT_EQ(Given(second, "ip_address"), std::nullopt) << "an empty cell keeps the board's value";
    EXPECT_FALSE(read.plan.rows[2].AnyGiven()) << "cells missing at the end are empty ones";

    // Header names match without regard to case or surrounding blanks: " Serial_Number " still
    // identifies the board and TCP_PORT still fills tcp_port.
    const PlanReadResult bySerial = ReadPlan(" Serial_Number ,TCP_PORT\nQV7,10001\n");
    ASSERT_TRUE(bySerial.problems.empty());
    EXPECT_EQ(bySerial.plan.key, PlanKey::SerialNumber);
    EXPECT_EQ(Given(bySerial.plan.rows.at(0), "tcp_port"), "10001");
}

// One plan text that must be refused, with the full messages expected for it.
struct BadPlan {
    const char* name;
    std::string csv;
    std::vector<std::string> problems;  // ProblemText of each, in order
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// a dump of the struct.
void PrintTo(const BadPlan& c, std::ostream* os) { *os << c.name; }

class PlanFileRefuses : public ::testing::TestWithParam<BadPlan> {};

// The whole list is compared, so a missing problem, an extra one or a changed order fails as much
// as a changed wording does.
TEST_P(PlanFileRefuses, WithAProblemPerBadCellNamingLineAndColumn) {
    const PlanReadResult read = ReadPlan(GetParam().csv);
    std::vector<std::string> texts;
    for (const PlanProblem& p : read.problems) texts.push_back(ProblemText("p.csv", p));
    EXPECT_EQ(texts, GetParam().problems);
}

// The same MAC that Board(1, ...) gets, though the cases using this constant are only read, not
// matched with a scan.
const char* const kMacA = "00-0A-1B-2C-3D-01";

INSTANTIATE_TEST_SUITE_P(
    Table, PlanFileRefuses,
    ::testing::Values(
        BadPlan{"EveryBadCellOfEveryField",
                std::string("mac,ip_address,subnet_mask,gateway,dhcp,device_name,tcp_port,baud\n") +
                    kMacA + ",10.0.1,255.255.255.256,1.2.3.4.5,yes," + std::string(27, 'x') +
                    ",70000,9601\n" + kMacA + ",,,,,\"a\tb\",-1,\n" + kMacA +
                    ",,,,,Euro \xE2\x82\xAC,12a,\n",
                {"p.csv:2: column 2 (ip_address): '10.0.1' is not a dotted IPv4 address (four "
                 "numbers 0-255, e.g. 192.168.1.50)",
                 "p.csv:2: column 3 (subnet_mask): '255.255.255.256' is not a dotted IPv4 address "
                 "(four numbers 0-255, e.g. 192.168.1.50)",
                 "p.csv:2: column 4 (gateway): '1.2.3.4.5' is not a dotted IPv4 address (four "
                 "numbers 0-255, e.g. 192.168.1.50)",
                 "p.csv:2: column 5 (dhcp): yes not in {on,off,true,false}",
                 "p.csv:2: column 6 (device_name): The device name has 27 characters; a board "
                 "holds at most 26.",
                 "p.csv:2: column 7 (tcp_port): '70000' is not a decimal number from 0 to 65535",
                 "p.csv:2: column 8 (baud): 9601 not in {1200,2400,4800,9600,19200,38400,57600,115200}",
                 "p.csv:3: column 7 (tcp_port): '-1' is not a decimal number from 0 to 65535",
                 "p.csv:4: column 6 (device_name): the device name holds a character outside "
                 "ISO-8859-1",
                 "p.csv:4: column 7 (tcp_port): '12a' is not a decimal number from 0 to 65535"}},
        BadPlan{"BadOrMissingIdentity", "mac,tcp_port\nzz,1\n,2\n",
                {"p.csv:2: column 1 (mac): 'zz' is not a MAC address (six hex pairs joined by - or :)",
                 "p.csv:3: column 1 (mac): no MAC address: each row names its board"}},
        BadPlan{"MissingSerial", "serial_number,tcp_port\n,2\n",
                {"p.csv:2: column 1 (serial_number): no serial number: each row names its board"}},
        BadPlan{"NoIdentifyingColumn", "ip_address,tcp_port\n10.0.0.1,1\n",
                {"p.csv:1: the header names no column that identifies the board (mac or "
                 "serial_number)"}},
        BadPlan{"ColumnTwice", "mac,baud,Baud\n",
                {"p.csv:1: column 3 (baud): the column appears twice (also column 2)"}},
        BadPlan{"RowLongerThanHeader", std::string("mac,baud\n") + kMacA + ",1200,x\n",
                {"p.csv:2: column 3: the row has 3 cells, the header 2"}},
        BadPlan{"NotCsv", "mac,baud\n\"open,1200\n", {"p.csv:2: column 1: a quoted cell is never closed"}},
        BadPlan{"Empty", "", {"p.csv:1: the plan is empty: it needs a header row"}},
        BadPlan{"HeaderOnly", "mac,baud\r\n", {"p.csv:1: the plan has a header but no rows"}},
        // Saved as ISO-8859-1 instead of UTF-8: the bytes are ISO-8859-1, the text is not UTF-8.
        BadPlan{"NotUtf8",
                std::string("mac,device_name,serial_number\n") + kMacA + ",Caf\xE9,S\xE9\n",
                {"p.csv:2: column 3 (serial_number): the serial number is not UTF-8 text (save "
                 "the plan as UTF-8)",
                 "p.csv:2: column 2 (device_name): the device name is not UTF-8 text (save the "
                 "plan as UTF-8)"}},
        BadPlan{"LongCell", "mac,device_name\n" + std::string(5000, 'a') + ",x\n",
                {"p.csv:2: column 1: a cell longer than 4096 bytes"}}),
    [](const auto& info) { return info.param.name; });

// Boards as a scan finds them (received form).
BoardRecord Board(std::uint8_t macLast, const char* serial, const char* address,
                 std::uint32_t type = ENET_DEVICE_TYPE) {
    // Zeroing the record first matters: the serial number is copied without its terminator, and
    // fields not set below stay zero, which later reads as an empty device name and DHCP off.
    BoardRecord r{};
    const std::uint8_t mac[6] = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, macLast};
    std::memcpy(r.mac, mac, 6);
    // Copies only the characters, so the serial must be shorter than the field if a zero is to end
    // it.
    std::memcpy(r.serialNumber, serial, std::strlen(serial));
    // The optional is dereferenced unchecked; callers must pass a well-formed dotted address.
    r.ipAddress = *ParseIpv4(address);
    // Addresses are held as plain integers with the first octet highest: 0xFFFFFF00 is
    // 255.255.255.0.
    r.subnetMask = 0xFFFFFF00u;
    r.deviceType = type;
    r.tcpPort = 4001;
    // Code 7 is 115200 baud in text form, the old value the last test expects in its change list.
    r.baudCode = 7;
    return r;
}

// Files each board under its own address, with the same 1 and lan0 that PlanConflicts gives its
// interface as index and name. Boards sharing a MAC both stay in the table, which the ambiguity
// cases depend on.
BoardTable Scan(const std::vector<BoardRecord>& boards) {
    BoardTable table;
    for (const BoardRecord& b : boards) table.Add(b, {b.ipAddress, 1, "lan0"});
    return table;
}

// Three boards on 10.0.0.0/24, one of another type, a clone of .05 that differs in its address,
// two boards sharing serial S9.
std::vector<BoardRecord> Plant() {
    // The last octet follows the MAC's last byte except for the clone at .55. Boards 8 and 9 have
    // different MACs, so they are ambiguous only when named by serial S9. Cases that need a free
    // address take one outside this list, such as .50 or .60; adding a board there would change
    // their results.
    return {Board(1, "S1", "10.0.0.1"), Board(2, "S2", "10.0.0.2"), Board(3, "S3", "10.0.0.3"),
            Board(4, "S4", "10.0.0.4", 7),  Board(5, "S5", "10.0.0.5"), Board(5, "S5", "10.0.0.55"),
            Board(8, "S9", "10.0.0.8"),     Board(9, "S9", "10.0.0.9")};
}

// One plan that reads without problems, with the conflicts expected once it is held against
// Plant().
struct Conflicting {
    const char* name;
    std::string csv;
    std::vector<std::string> conflicts;  // empty: the plan may be sent
};
void PrintTo(const Conflicting& c, std::ostream* os) { *os << c.name; }

class PlanConflicts : public ::testing::TestWithParam<Conflicting> {};

TEST_P(PlanConflicts, AreEachListedWithTheirLines) {
    const PlanReadResult read = ReadPlan(GetParam().csv);
    // A plan that fails to read would make the comparison of conflicts meaningless, so reading has
    // to succeed first.
    ASSERT_TRUE(read.problems.empty()) << read.problems.front().text;
    NetworkInterface own;
    own.name = "lan0";
    own.index = 1;
    // An address no board in Plant() holds, so the case that asks for it meets only the conflict
    // with this computer.
    own.address = *ParseIpv4("10.0.0.200");
    own.prefixLength = 24;
    const BoardTable scan = Scan(Plant());
    const PlanResolution resolution = ResolvePlan(read.plan, scan, {own});
    std::vector<std::string> texts;
    for (const PlanConflict& c : resolution.conflicts) texts.push_back(c.text);
    EXPECT_EQ(texts, GetParam().conflicts);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlanConflicts,
    ::testing::Values(
        Conflicting{"SwappedAddressesAreNoConflict",
                    "mac,ip_address\n00-0A-1B-2C-3D-01,10.0.0.2\n00-0A-1B-2C-3D-02,10.0.0.1\n", {}},
        Conflicting{"AnAddressKeptIsNoConflict", "mac,ip_address\n00-0A-1B-2C-3D-01,10.0.0.1\n", {}},
        Conflicting{"TwoRowsOneBoardByMac",
                    "mac,tcp_port\n00-0A-1B-2C-3D-01,1\n00:0a:1b:2c:3d:02,2\n00:0a:1b:2c:3d:01,3\n",
                    {"lines 2 and 4 name the same board, 00-0A-1B-2C-3D-01"}},
        Conflicting{"TwoRowsOneBoardBySerial", "serial_number,tcp_port\nS2,1\nS2,2\n",
                    {"lines 2 and 3 name the same board, 00-0A-1B-2C-3D-02"}},
        Conflicting{"TwoBoardsOneAddress",
                    "mac,ip_address\n00-0A-1B-2C-3D-01,10.0.0.50\n00-0A-1B-2C-3D-02,10.0.0.50\n"
                    "00-0A-1B-2C-3D-03,10.0.0.50\n",
                    {"lines 2, 3 and 4: 3 boards would hold the address 10.0.0.50"}},
        Conflicting{"MovingOntoAPlannedBoardThatStays",
                    "mac,ip_address,tcp_port\n00-0A-1B-2C-3D-01,10.0.0.2,\n00-0A-1B-2C-3D-02,,9\n",
                    {"lines 2 and 3: 2 boards would hold the address 10.0.0.2"}},
        Conflicting{"AddressOfABoardOutsideThePlan", "mac,ip_address\n00-0A-1B-2C-3D-01,10.0.0.3\n",
                    {"line 2: the address 10.0.0.3 is held by the board 00-0A-1B-2C-3D-03, which "
                     "is not in the plan"}},
        Conflicting{"AddressOfThisComputer", "mac,ip_address\n00-0A-1B-2C-3D-01,10.0.0.200\n",
                    {"line 2: the address 10.0.0.200 is this computer's (lan0)"}},
        Conflicting{"AmbiguousMac", "mac,tcp_port\n00-0A-1B-2C-3D-05,1\n",
                    {"line 2: 2 boards answered with MAC 00-0A-1B-2C-3D-05: which one is meant "
                     "cannot be told"}},
        Conflicting{"AmbiguousSerial", "serial_number,tcp_port\nS9,1\n",
                    {"line 2: 2 boards answered with serial number S9: which one is meant cannot "
                     "be told"}},
        Conflicting{"AnotherType", "mac,tcp_port\n00-0A-1B-2C-3D-04,1\n",
                    {"line 2: the board 00-0A-1B-2C-3D-04 is of type 7; only boards of type 201 "
                     "may be configured"}},
        Conflicting{"SerialNotTheBoards", "mac,serial_number,tcp_port\n00-0A-1B-2C-3D-01,S2,1\n",
                    {"line 2: the board 00-0A-1B-2C-3D-01 has serial number S1, the plan says S2"}},
        Conflicting{"NoAddressWithDhcpOff", "mac,ip_address\n00-0A-1B-2C-3D-01,0.0.0.0\n",
                    {"line 2: with DHCP off the board needs an address: 0.0.0.0 is none"}},
        Conflicting{"TheBroadcastAsAnAddress",
                    "mac,ip_address\n00-0A-1B-2C-3D-01,255.255.255.255\n",
                    {"line 2: 255.255.255.255 is the limited broadcast, no board's address"}},
        Conflicting{"NoAddressWithDhcpOnStands",
                    "mac,ip_address,dhcp\n00-0A-1B-2C-3D-01,0.0.0.0,on\n", {}},
        // DHCP on: the static address is not what the board answers on, so no one holds it.
        Conflicting{"AStaticAddressUnderDhcpHoldsNothing",
                    "mac,ip_address,dhcp\n00-0A-1B-2C-3D-01,10.0.0.3,on\n", {}}),
    [](const auto& info) { return info.param.name; });

TEST(PlanFile, MoreRowsThanTheLimitAreRefusedAtTheFirstOnePastIt) {
    std::string csv = "mac,tcp_port\n";
    for (std::size_t i = 0; i <= PLAN_MAX_ROWS; ++i) csv += "00-0A-1B-2C-3D-01,1\n";
    const PlanReadResult read = ReadPlan(csv);
    // Exactly one problem: neither the excess nor the MAC repeated on each row adds another.
    ASSERT_EQ(read.problems.size(), 1u);
    // The line number follows the constant but the 100000 in the message is spelled out, so
    // changing the limit means changing this text too.
    EXPECT_EQ(ProblemText("p.csv", read.problems[0]),
              "p.csv:" + std::to_string(PLAN_MAX_ROWS + 2) + ": the plan has more than 100000 "
              "rows: split it");
}

TEST(PlanFile, DhcpTakesTheCaseASpreadsheetWrites) {
    const PlanReadResult read =
        ReadPlan("mac,dhcp\n00-0A-1B-2C-3D-01,TRUE\n00-0A-1B-2C-3D-02,False\n"
                 "00-0A-1B-2C-3D-03,On\n");
    ASSERT_TRUE(read.problems.empty()) << read.problems.front().text;
    // The stored text is lowercased, yet the word itself is kept: On becomes "on" below, not
    // "true".
    EXPECT_EQ(Given(read.plan.rows[0], "dhcp"), "true");
    EXPECT_EQ(Given(read.plan.rows[1], "dhcp"), "false");
    EXPECT_EQ(Given(read.plan.rows[2], "dhcp"), "on");
}

// Every byte a board's text can hold (all but NUL, which ends it), in the serial number and the
// name, with a backslash beside it: the scan's CSV read back as a plan names each board by its
// own serial number and gives it its own name, so nothing would change.
TEST(PlanFile, AScanCsvReadBackGivesEveryBoardItsOwnTextsByteForByte) {
    std::vector<BoardRecord> boards;
    // The counter is an int because a std::uint8_t could not pass 255 and the loop would not end.
    for (int b = 1; b <= 255; ++b) {
        BoardRecord r = Board(0, "", "10.0.0.1");
        r.mac[4] = static_cast<std::uint8_t>(b >> 8);
        r.mac[5] = static_cast<std::uint8_t>(b);
        r.ipAddress = 0x0A010000u + static_cast<std::uint32_t>(b);
        const std::string serial = {'S', static_cast<char>(b), '\\', static_cast<char>(b)};
        // The middle of the name is the four literal characters \x41, which look like an escape
        // for A. Reading back must return them as they are, so for b = 65 the name stays A\x41A
        // and does not become AAA.
        const std::string name = {static_cast<char>(b), '\\', 'x', '4', '1', static_cast<char>(b)};
        std::memcpy(r.serialNumber, serial.data(), serial.size());
        std::memcpy(r.deviceName, name.data(), name.size());
        boards.push_back(r);
    }
    const PlanReadResult read = ReadPlan(FormatCsv(boards));
    ASSERT_TRUE(read.problems.empty()) << ProblemText("scan.csv", read.problems.front());
    ASSERT_EQ(read.plan.rows.size(), boards.size());
    const BoardTable scan = Scan(boards);
    // With no interfaces passed, no address can clash with this computer's.
    const PlanResolution resolution = ResolvePlan(read.plan, scan, {});
    EXPECT_TRUE(resolution.conflicts.empty()) << resolution.conflicts.front().text;
    for (std::size_t i = 0; i < boards.size(); ++i) {
        const PlanRow& row = read.plan.rows[i];
        std::string name;
        // The plan holds UTF-8 while the record holds ISO-8859-1 bytes, so the text is converted
        // back before comparing. Byte 0xE9, for instance, is two bytes in the plan and one on the
        // board.
        ASSERT_TRUE(Utf8ToLatin1(*Given(row, "device_name"), name));
        EXPECT_EQ(name, FieldBytes(boards[i].deviceName, ENET_NAME_LEN)) << "byte " << i + 1;
        std::string serial;
        ASSERT_TRUE(Utf8ToLatin1(row.serialNumber, serial));
        EXPECT_EQ(serial, FieldBytes(boards[i].serialNumber, ENET_SERIAL_LEN)) << "byte " << i + 1;
        // Stops before the index below could run past the resolved rows.
        ASSERT_LT(i, resolution.rows.size());
        EXPECT_FALSE(resolution.rows[i].NeedsCommand())
            << "byte " << i + 1 << ": " << ChangeText(resolution.rows[i].changes.front());
    }
}

// A name with a control byte stands while the board holds it; it is never sent.
TEST(PlanResolution, AnUnsendableNameIsAConflictOnlyWhenItWouldBeSent) {
    std::vector<BoardRecord> boards = Plant();
    std::memcpy(boards[0].deviceName, "a\tb", 3);
    const BoardTable scan = Scan(boards);
    // The doubled backslash puts the four characters \x09 in the plan, which reading turns into a
    // tab. The name then equals the one board 1 holds, so there is no change to send and no
    // conflict.
    const PlanReadResult kept = ReadPlan("mac,device_name\n00-0A-1B-2C-3D-01,a\\x09b\n");
    ASSERT_TRUE(kept.problems.empty());
    EXPECT_TRUE(ResolvePlan(kept.plan, scan, {}).conflicts.empty());

    // Board 2 has an empty name, so the same text is a change here. The tab is written raw inside
    // quotes, and reading accepts it; only resolving the plan refuses it.
    const PlanReadResult sent = ReadPlan("mac,device_name\n00-0A-1B-2C-3D-02,\"a\tb\"\n");
    ASSERT_TRUE(sent.problems.empty());
    const PlanResolution refused = ResolvePlan(sent.plan, scan, {});
    ASSERT_EQ(refused.conflicts.size(), 1u);
    EXPECT_EQ(refused.conflicts[0].text,
              "line 2: column 2 (device_name): The device name holds a character that is not "
              "printable ISO-8859-1 text (position 2). It cannot be sent.");
}

// Which rows go first: a board moving onto an address another planned board leaves waits for it.
TEST(PlanResolution, SendOrderLetsABoardLeaveAnAddressBeforeAnotherTakesIt) {
    const BoardTable scan = Scan(Plant());
    // Returns plan row indices counted from 0, in the order they should be sent. Each row passed
    // in needs all three cells of the header, the last of which is usually empty.
    const auto order = [&scan](const std::string& rows) {
        const PlanReadResult read = ReadPlan("mac,ip_address,tcp_port\n" + rows);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this lambda
        // has to return one.
        EXPECT_TRUE(read.problems.empty());
        return SendOrder(ResolvePlan(read.plan, scan, {}));
    };
    using Order = std::vector<std::size_t>;
    EXPECT_EQ(order("00-0A-1B-2C-3D-01,10.0.0.70,\n00-0A-1B-2C-3D-02,10.0.0.71,\n"), (Order{0, 1}))
        << "independent rows in plan order";
    // Row 0 wants .2, which row 1's board holds until it has moved to .60, so row 1 precedes it.
    EXPECT_EQ(order("00-0A-1B-2C-3D-01,10.0.0.2,\n00-0A-1B-2C-3D-02,10.0.0.60,\n"), (Order{1, 0}))
        << "the board leaving .2 goes first";
    // Row 0 waits for row 1 to leave .2, and row 1 waits for row 2 to leave .3; only row 2 can
    // start.
    EXPECT_EQ(order("00-0A-1B-2C-3D-01,10.0.0.2,\n00-0A-1B-2C-3D-02,10.0.0.3,\n"
                    "00-0A-1B-2C-3D-03,10.0.0.61,\n"),
              (Order{2, 1, 0}))
        << "a chain from its end";
    EXPECT_EQ(order("00-0A-1B-2C-3D-01,10.0.0.2,\n00-0A-1B-2C-3D-02,10.0.0.1,\n"), (Order{0, 1}))
        << "a swap has no order that helps: plan order";
    // Row 0 keeps its address but changes the port from 4001 to 1. Row 1 asks for the address it
    // already has, so its index is left out.
    EXPECT_EQ(order("00-0A-1B-2C-3D-01,10.0.0.1,1\n00-0A-1B-2C-3D-02,10.0.0.2,\n"), (Order{0}))
        << "only rows that need a command";
}

TEST(PlanResolution, EachRowGetsItsBoardAndTheChangesInKeyTerms) {
    // The rows cover the three outcomes in turn: a board to change, a board that already matches,
    // and a MAC that no board in Plant() has.
    const PlanReadResult read = ReadPlan(
        "mac,ip_address,dhcp,device_name,baud\n"
        "00-0A-1B-2C-3D-01,10.20.1.7,true,Press 1,9600\n"
        "00-0A-1B-2C-3D-02,10.0.0.2,false,,115200\n"
        "00-0A-1B-2C-3D-77,10.0.0.77,,,\n");
    ASSERT_TRUE(read.problems.empty());
    const BoardTable scan = Scan(Plant());
    const PlanResolution r = ResolvePlan(read.plan, scan, {});
    // The unknown board on the last line does not count as a conflict; it is reported through
    // Found() and notFound.
    ASSERT_TRUE(r.conflicts.empty()) << r.conflicts.front().text;
    ASSERT_EQ(r.rows.size(), 3u);
    std::vector<std::string> changes;
    for (const SettingDifference& d : r.rows[0].changes) changes.push_back(ChangeText(d));
    // Changes are listed in setting order with old and new values in one text form, so the plan's
    // "true" shows as "on". tcp_port is absent because the plan has no such column.
    EXPECT_EQ(changes, (std::vector<std::string>{"ip_address 10.0.0.1 -> 10.20.1.7",
                                                 "dhcp off -> on",
                                                 "device_name \"\" -> \"Press 1\"",
                                                 "baud 115200 -> 9600"}));
    EXPECT_TRUE(r.rows[0].NeedsCommand());
    EXPECT_TRUE(r.rows[1].Found());
    // The row gives .2, DHCP false and 115200, all as the board has them, and its empty name cell
    // asks for nothing.
    EXPECT_FALSE(r.rows[1].NeedsCommand()) << "values equal to the board's change nothing";
    EXPECT_FALSE(r.rows[2].Found());
    EXPECT_EQ(r.notFound, 1u);
}

}  // namespace
}  // namespace quorvane::cli
