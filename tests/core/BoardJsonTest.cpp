// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>

#include "core/formats/BoardExport.h"
#include "core/formats/BoardJson.h"
#include "core/wire/TextField.h"
#include "support/Board.h"
#include "support/Bytes.h"

namespace quorvane {
namespace {

using nlohmann::json;
using testing::Board;
using testing::ValueOf;

// A record as RecordFromJson makes one: no header, which the JSON form does not carry. DHCP is on,
// every text field but the name fills its field, and the name holds a Latin-1 letter and control
// bytes.
BoardRecord FullRecord() {
    // Fields not named here keep Board's defaults, so the type 201, port 10001 and serial number
    // ZQ00012345 expected further down come from there. The name is 17 bytes in a 26-byte field,
    // so the zero bytes behind it are covered too.
    BoardRecord r =
        Board{.dhcp = 1, .firmwareVersion = "1.2.3", .deviceName = "M\xFCller\tline\nbreak"}
            .Record();
    // Everything in front of mac is the header. RecordFromJson leaves it zero, and the round trip
    // test compares whole records with memcmp, so a header left filled here would fail that test
    // although every JSON field survived.
    std::memset(&r, 0, offsetof(BoardRecord, mac));
    return r;
}

TEST(BoardJson, RecordAsJson) {
    const nlohmann::ordered_json j = RecordToJson(FullRecord());
    // ordered_json keeps keys in the order they were inserted, so this comparison fixes the order
    // of the keys as well as their names.
    std::vector<std::string> keys;
    for (const auto& item : j.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, RecordFieldNames());
    EXPECT_EQ(j["mac"], "00-0A-1B-2C-3D-4E");
    EXPECT_EQ(j["device_type"], 201);
    EXPECT_EQ(j["label"], "ZAQENET");
    EXPECT_EQ(j["serial_number"], "ZQ00012345");
    // The single field byte 0xFC comes out as the two UTF-8 bytes C3 BC. Tab and newline stay
    // plain characters in the JSON value, because escaping them is the work of dump().
    EXPECT_EQ(j["device_name"], "M\xC3\xBCller\tline\nbreak");
    EXPECT_EQ(j["ip_address"], "192.168.0.10");
    EXPECT_EQ(j["subnet_mask"], "255.255.255.0");
    EXPECT_EQ(j["gateway"], "192.168.0.1");
    EXPECT_EQ(j["dhcp"], true);
    EXPECT_EQ(j["firmware_version"], "1.2.3");
    EXPECT_EQ(j["firmware_date"], "2024-05-17");
    EXPECT_EQ(j["dsw"], json::array({true, false, true, false}));
    EXPECT_EQ(j["tcp_port"], 10001);
    // The code from the record and the rate derived from it both stand in the document: code 3 is
    // 9600 baud.
    EXPECT_EQ(j["baud_code"], 3);
    EXPECT_EQ(j["baud"], 9600);
}

// Written board by board, the document is still the one JSON document with its keys.
TEST(BoardJson, StreamedDocumentIsTheWholeDocumentWithInterfacesAndWarnings) {
    // No board gives the empty array, one board an array without a separator, and three boards a
    // first, a middle and a last element.
    for (std::size_t count : {0u, 1u, 3u}) {
        std::vector<BoardEntry> boards(count);
        nlohmann::ordered_json expected = {{"devices", nlohmann::ordered_json::array()}};
        for (std::size_t i = 0; i < count; ++i) {
            boards[i].record = FullRecord();
            // Distinct MACs make a repeated, dropped or swapped board visible in the comparison.
            boards[i].record.mac[5] = static_cast<std::uint8_t>(i);
            boards[i].interfaces = {"eth0", "wlan0"};
            if (i == 1)
                boards[i].warnings = {"address 192.168.1.20 is also held by 2 other boards"};
            // The two source keys are added after the record's own fields. That order matters for
            // the text comparison below, since ordered_json dumps keys as inserted.
            nlohmann::ordered_json device = RecordToJson(boards[i].record);
            device["interfaces"] = boards[i].interfaces;
            device["warnings"] = boards[i].warnings;
            expected["devices"].push_back(device);
        }
        std::ostringstream out;
        WriteJson(out, boards);
        // Comparing as json sorts the keys and ignores the layout, so a failure here means wrong
        // content. The text comparison after it then covers key order, indentation and the final
        // newline.
        EXPECT_EQ(json::parse(out.str()), json(expected)) << out.str();
        EXPECT_EQ(out.str(), expected.dump(2) + "\n") << "the same layout as one dump";
    }
}

// The JSON and CSV forms are written field by field, not through the JSON library; the library's
// own document of the same boards is what they must be, byte for byte, whatever the boards hold.
struct ExportCase {
    // Becomes the last part of the test's name through the generator at the instantiation, so it
    // must be unique there and made of letters, digits and underscores.
    const char* name;
    std::vector<BoardEntry> boards;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the bytes of the struct.
void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

BoardEntry Entry(BoardRecord record, std::vector<std::string> interfaces = {"eth0"},
                 std::vector<std::string> warnings = {}) {
    BoardEntry entry;
    entry.record = record;
    entry.interfaces = std::move(interfaces);
    entry.warnings = std::move(warnings);
    return entry;
}

// Ten boards whose four texts, together, hold every byte from 0x01 to 0xFF, each text filling
// its field (no NUL).
std::vector<BoardEntry> EveryByteInEveryText() {
    std::vector<BoardEntry> boards;
    // One counter runs on through all fields and boards. A board takes 10 + 26 + 5 + 10 = 51
    // bytes, so five boards use up the 255 values exactly and the next five repeat them.
    int next = 0;
    const auto fill = [&next](char* field, std::size_t width) {
        // The remainder is 0 to 254, and adding 1 keeps NUL out: a count of 0 gives 0x01, 254
        // gives 0xFF and 255 starts again at 0x01. A NUL would end the text before its field is
        // full.
        for (std::size_t i = 0; i < width; ++i) field[i] = static_cast<char>(1 + next++ % 255);
    };
    for (std::uint8_t k = 0; k < 10; ++k) {
        BoardRecord r = FullRecord();
        r.mac[5] = k;
        fill(r.serialNumber, ENET_SERIAL_LEN);
        fill(r.deviceName, ENET_NAME_LEN);
        fill(r.firmwareVersion, ENET_FW_VERSION_LEN);
        fill(r.firmwareDate, ENET_FW_DATE_LEN);
        boards.push_back(Entry(r));
    }
    return boards;
}

// The boards differ in MAC alone and each carries a warning, which makes the document long as well
// as numerous in boards.
std::vector<BoardEntry> ManyBoards(std::size_t count) {
    std::vector<BoardEntry> boards;
    for (std::size_t i = 0; i < count; ++i) {
        BoardRecord r = FullRecord();
        // The index is spread over the last two MAC bytes, high byte first: board 300 is 0x012C
        // and ends in 01-2C. One byte alone would repeat after 256 boards.
        r.mac[4] = static_cast<std::uint8_t>(i >> 8);
        r.mac[5] = static_cast<std::uint8_t>(i);
        boards.push_back(
            Entry(r, {"eth0"}, {"address 192.168.0.10 is also held by 9 other boards"}));
    }
    return boards;
}

// Takes the other branch of each derived value: type 7 has the label Unknown, code 9 has no rate,
// and DHCP is off where FullRecord has it on.
BoardRecord UnknownTypeOutsideTheBaudTable() {
    BoardRecord r = FullRecord();
    r.deviceType = 7;
    r.baudCode = 9;
    r.dhcp = 0;
    r.dsw = 0xFF;  // the bits past DSW4 are not switches
    return r;
}

// The reference document, built as one JSON value. With withSources it has the shape of a scan's
// export, without it that of a saved list, which holds the records alone.
nlohmann::ordered_json LibraryDocument(const std::vector<BoardEntry>& boards, bool withSources) {
    nlohmann::ordered_json doc = {{"devices", nlohmann::ordered_json::array()}};
    for (const BoardEntry& board : boards) {
        nlohmann::ordered_json device = RecordToJson(board.record);
        if (withSources) {
            device["interfaces"] = board.interfaces;
            device["warnings"] = board.warnings;
        }
        doc["devices"].push_back(device);
    }
    return doc;
}

// Each case runs through both tests below, once as JSON and once as CSV.
class ExportLayout : public ::testing::TestWithParam<ExportCase> {};

// A text the library refuses as not UTF-8 (an interface name the system allows) is written as
// the table writes a board's text.
std::string Shown(const std::string& text) {
    try {
        (void)nlohmann::json(text).dump();
        return text;
    } catch (const nlohmann::json::type_error&) {
        return EscapeForDisplay(text);
    }
}

// The document stays valid JSON whatever bytes the interface names and warnings hold.
TEST_P(ExportLayout, JsonIsTheLibrarysDocumentByteForByte) {
    const std::vector<BoardEntry>& boards = GetParam().boards;
    // The replacement happens in a copy, for the reference alone. WriteJson gets the raw bytes and
    // has to arrive at the same text by itself, while the library would throw on them.
    std::vector<BoardEntry> shown = boards;
    for (BoardEntry& board : shown) {
        for (std::string& text : board.interfaces) text = Shown(text);
        for (std::string& text : board.warnings) text = Shown(text);
    }
    std::ostringstream out;
    const std::string library = LibraryDocument(shown, true).dump(2) + "\n";
    WriteJson(out, boards);
    EXPECT_EQ(out.str(), library);

    // FormatJson takes bare records, so the same boards are compared once more against a document
    // without interfaces and warnings.
    std::vector<BoardRecord> records;
    for (const BoardEntry& board : boards) records.push_back(board.record);
    EXPECT_EQ(FormatJson(records), LibraryDocument(boards, false).dump(2) + "\n")
        << "the records alone, as a saved list";
}

TEST_P(ExportLayout, CsvIsTheHeaderThenEachBoardsOwnRow) {
    const std::vector<BoardEntry>& boards = GetParam().boards;
    std::ostringstream out;
    WriteCsv(out, boards);
    // An export of no boards is the header line alone. Its length is what has to be cut from each
    // single-board export below.
    std::ostringstream none;
    WriteCsv(none, {});
    std::string expected = none.str();
    for (const BoardEntry& board : boards) {
        std::ostringstream one;
        WriteCsv(one, {board});
        // What is left behind the header is this board's row with its line end. Joining these rows
        // shows that a row does not depend on its neighbours; the content of the cells is checked
        // in the BoardCsv test.
        expected += one.str().substr(none.str().size());
    }
    EXPECT_EQ(out.str(), expected);
}

// The malformed texts take one kind of bad UTF-8 each: overlong forms, a value past U+10FFFF, a
// lone continuation byte, a surrogate and a cut sequence. Utf8AtItsLimits is their counterpart and
// must pass unescaped, with code points at the edges of the valid ranges such as U+0080, U+07FF,
// U+D7FF and U+10FFFF.
INSTANTIATE_TEST_SUITE_P(
    Table, ExportLayout,
    ::testing::Values(
        ExportCase{"NoBoard", {}}, ExportCase{"OneBoard", {Entry(FullRecord())}},
        ExportCase{"EveryByteInEveryText", EveryByteInEveryText()},
        ExportCase{"UnknownTypeOutsideTheBaudTable", {Entry(UnknownTypeOutsideTheBaudTable())}},
        ExportCase{"NoInterfaceNoWarning", {Entry(FullRecord(), {}, {})}},
        ExportCase{"InterfacesAndWarningsToEscape",
                   {Entry(FullRecord(), {"eth0", "", "wl\xC3\xA4n0", "q\"b\\"},
                          {"tab\t nl\n cr\r ctl\x01\x1F del\x7F", "quote \" back \\ /",
                           "emoji \xF0\x9F\x98\x80 and \xE2\x82\xAC"})}},
        ExportCase{"OverlongInterfaceName",
                   {Entry(FullRecord(), {"ok"}), Entry(FullRecord(), {"over\xC0\xAFlong"})}},
        ExportCase{"OverlongThreeBytesInAWarning",
                   {Entry(FullRecord(), {"eth0"}, {"slash \xE0\x80\xAF"})}},
        ExportCase{"InterfaceNamePastU10FFFF", {Entry(FullRecord(), {"far\xF4\x90\x80\x80"})}},
        ExportCase{"LoneContinuationInAWarning", {Entry(FullRecord(), {"eth0"}, {"lone \x80"})}},
        ExportCase{"SurrogateInAWarning", {Entry(FullRecord(), {"eth0"}, {"half \xED\xA0\x80"})}},
        ExportCase{"CutSequenceInAWarning", {Entry(FullRecord(), {"eth0"}, {"cut \xE2\x82"})}},
        ExportCase{"Utf8AtItsLimits",
                   {Entry(FullRecord(), {"\xC2\x80\xDF\xBF", "\xE0\xA0\x80\xED\x9F\xBF"},
                          {"\xEF\xBF\xBF \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF"})}},
        // Past one piece of output: the pieces join into one document.
        ExportCase{"MoreBoardsThanOneWriteHolds", ManyBoards(500)}),
    [](const auto& info) { return info.param.name; });

// The CSV form's cells, for boards whose texts need quoting, escaping or are empty; the lines as
// spreadsheets and the plan reader have always read them.
TEST(BoardCsv, CellsQuotedEscapedAndEmptyWhereTheyMustBe) {
    // The expected line is split in two so that one row serves both forms: a scan's export is
    // cells plus sources, a saved list is cells alone.
    struct Row {
        const char* name;
        BoardEntry board;
        const char* cells;    // the record's cells, as a saved list has them
        const char* sources;  // then a scan's interfaces and warnings
    };
    const BoardRecord awkward =
        Board{.serialNumber = "S\"N,1\\", .firmwareVersion = "1.0", .deviceName = "a\tb\xE9"}
            .Record();
    BoardRecord quiet = UnknownTypeOutsideTheBaudTable();
    // Turned on again so that the two rows show both true and false in the dhcp column.
    quiet.dhcp = 1;
    // A name field of NULs alone is an empty text, and its cell is empty without quotes.
    std::memset(quiet.deviceName, 0, ENET_NAME_LEN);
    const Row rows[] = {
        {"QuotesCommasControlBytesLatin1",
         Entry(awkward, {"eth0", "wl,1"}, {"w1, with a comma", "w2"}),
         "00-0A-1B-2C-3D-4E,201,ZAQENET,\"S\"\"N,1\\\\\",a\\x09b\xC3\xA9,192.168.0.10,"
         "255.255.255.0,192.168.0.1,false,1.0,2024-05-17,On;Off;On;Off,10001,3,9600",
         ",\"eth0;wl,1\",\"w1, with a comma;w2\""},
        {"UnknownTypeNullBaudEmptyNameNoSources", Entry(quiet, {}, {}),
         "00-0A-1B-2C-3D-4E,7,Unknown,ZQ00012345,,192.168.0.10,255.255.255.0,192.168.0.1,true,"
         "1.2.3,2024-05-17,On;On;On;On,10001,9,",
         ",,"},
    };
    // Spelled out here and not taken from RecordFieldNames, so a renamed or moved column fails
    // this test.
    const std::string header =
        "mac,device_type,label,serial_number,device_name,ip_address,subnet_mask,gateway,dhcp,"
        "firmware_version,firmware_date,dsw,tcp_port,baud_code,baud";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::ostringstream out;
        WriteCsv(out, {row.board});
        EXPECT_EQ(out.str(),
                  header + ",interfaces,warnings\r\n" + row.cells + row.sources + "\r\n");
        // The saved list lacks the two source columns in the header and in the rows alike. Both
        // forms end each line with CR LF.
        EXPECT_EQ(FormatCsv({row.board.record}), header + "\r\n" + row.cells + "\r\n");
    }
}

TEST(BoardJson, LabelAndBaudForEachKindOfCode) {
    BoardRecord r = FullRecord();
    r.deviceType = 7;
    // Code 7 is the last one in the table and gives 115200. Code 8, used below, is the first one
    // outside it.
    r.baudCode = 7;
    EXPECT_EQ(RecordToJson(r)["label"], "Unknown");
    EXPECT_EQ(RecordToJson(r)["baud"], 115200);
    // Outside the table the rate is unknown, though the table and dialogs show 115200.
    r.baudCode = 8;
    EXPECT_TRUE(RecordToJson(r)["baud"].is_null());
    EXPECT_EQ(RecordToJson(r)["baud_code"], 8);
}

TEST(BoardJson, RoundTripThroughTextKeepsEveryField) {
    const BoardRecord original = FullRecord();
    // Dumping to text and parsing it again puts escaping and UTF-8 under test, which handing over
    // the JSON value directly would skip.
    const std::string text = RecordsToJson({original, original}).dump();
    const std::vector<BoardRecord> back = RecordsFromJson(json::parse(text));
    ASSERT_EQ(back.size(), 2u);
    // The comparison covers the whole record, header included, and so relies on FullRecord having
    // zeroed that part.
    EXPECT_EQ(std::memcmp(&back[0], &original, sizeof original), 0);
    EXPECT_EQ(std::memcmp(&back[1], &original, sizeof original), 0);
}

TEST(BoardJson, EveryLatin1ByteSurvivesTheRoundTrip) {
    BoardRecord r = FullRecord();
    // Each round fills the 26-byte name with the next 26 values. Ten rounds start at 1, 27 and so
    // on up to 235, and the last one runs to 255 and wraps to 1 through 5.
    for (int start = 1; start < 256; start += ENET_NAME_LEN) {
        for (std::size_t i = 0; i < ENET_NAME_LEN; ++i) {
            // Wrapping over 255 values and adding 1 keeps NUL out of the name: for start 235, i =
            // 20 gives 255 and i = 21 gives 1.
            r.deviceName[i] = static_cast<char>(1 + (start - 1 + static_cast<int>(i)) % 255);
        }
        const BoardRecord back = RecordFromJson(json::parse(RecordToJson(r).dump()));
        EXPECT_EQ(FieldBytes(back.deviceName, ENET_NAME_LEN),
                  FieldBytes(r.deviceName, ENET_NAME_LEN));
    }
}

TEST(BoardJson, OnlyTheMacIsRequired) {
    // Colons and lower case are accepted in a MAC on input, while the formatted MAC has dashes and
    // capitals.
    const BoardRecord r = RecordFromJson(json{{"mac", "00:0a:1b:2c:3d:4e"}});
    EXPECT_EQ(FormatMac(6, r.mac), "00-0A-1B-2C-3D-4E");
    // Type and baud code get working defaults when their keys are missing, the board type and code
    // 7 (115200). The other fields checked here stay zero or empty.
    EXPECT_EQ(ValueOf(r.deviceType), ENET_DEVICE_TYPE);
    EXPECT_EQ(ValueOf(r.baudCode), 7);
    EXPECT_EQ(ValueOf(r.ipAddress), 0u);
    EXPECT_EQ(ValueOf(r.dhcp), 0);
    EXPECT_EQ(FieldBytes(r.deviceName, ENET_NAME_LEN), "");
}

// Files written before label lost its padding and baud became a number read as well.
TEST(BoardJson, DerivedKeysAreIgnoredInEveryForm) {
    for (const auto& [label, baud] : std::vector<std::pair<json, json>>{
             {"Unknown    ", "1200"}, {"Unknown", 1200}, {"ZAQENET   ", nullptr}}) {
        // The record has type 201 and code 3. The label and baud put over it contradict these or
        // have another JSON type, and the record read back must still follow device_type and
        // baud_code.
        json j = RecordToJson(FullRecord());
        j["label"] = label;
        j["baud"] = baud;
        const BoardRecord r = RecordFromJson(j);
        EXPECT_EQ(ValueOf(r.deviceType), ENET_DEVICE_TYPE) << label;
        EXPECT_EQ(ValueOf(r.baudCode), 3) << baud;
    }
}

TEST(BoardJson, NameOf26Latin1CharactersFitsAlthoughItsUtf8IsLonger) {
    std::string name;
    for (int i = 0; i < 26; ++i) name += "\xC3\xA9";  // e acute, one byte in the field
    // The name is 52 bytes long as UTF-8 and 26 bytes as Latin-1, so the limit has to be applied
    // after the conversion.
    const BoardRecord r = RecordFromJson(json{{"mac", "00-00-00-00-00-01"}, {"device_name", name}});
    EXPECT_EQ(FieldBytes(r.deviceName, ENET_NAME_LEN), std::string(26, '\xE9'));
}

// One refused input. A null change means that the key is removed, not that it is set to null.
struct ErrorRow {
    const char* name;
    const char* key;  // the key the message names
    json change;      // merged into a valid device
    // GoogleTest prints a failing parameter through this operator, so the report shows the row's
    // name.
    friend std::ostream& operator<<(std::ostream& os, const ErrorRow& row) {
        return os << row.name;
    }
};

class BoardJsonError : public ::testing::TestWithParam<ErrorRow> {};

TEST_P(BoardJsonError, RefusedNamingTheKey) {
    // Starting from a complete, valid device leaves the row's change as the one possible reason
    // for a refusal.
    json j = RecordToJson(FullRecord());
    const ErrorRow& row = GetParam();
    // A null patch has to be handled apart, because merge_patch would replace the whole device
    // with null. An object patch replaces just the keys it names.
    if (row.change.is_null()) {
        j.erase(row.key);
    } else {
        j.merge_patch(row.change);
    }
    try {
        RecordFromJson(j);
        // FAIL returns from the test and throws nothing, so the handler below cannot swallow it.
        FAIL() << "accepted " << j.dump();
    } catch (const std::invalid_argument& e) {
        // rfind with position 0 tests for a prefix. The colon belongs to it, so a message about a
        // longer key that begins the same does not match.
        EXPECT_EQ(std::string(e.what()).rfind(std::string(row.key) + ":", 0), 0u) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, BoardJsonError,
    ::testing::Values(
        ErrorRow{"MissingMac", "mac", nullptr}, ErrorRow{"MacNotText", "mac", {{"mac", 12}}},
        ErrorRow{"MacFivePairs", "mac", {{"mac", "00-0A-1B-2C-3D"}}},
        ErrorRow{"SerialTooLong", "serial_number", {{"serial_number", "01234567890"}}},
        ErrorRow{"NameTooLong", "device_name", {{"device_name", std::string(27, 'n')}}},
        ErrorRow{"NameNotLatin1", "device_name", {{"device_name", "\xE2\x82\xAC"}}},
        ErrorRow{"NameNotText", "device_name", {{"device_name", 5}}},
        ErrorRow{"NameWithNul", "device_name", {{"device_name", std::string("a\0b", 3)}}},
        ErrorRow{"NameEndingInNul", "device_name", {{"device_name", std::string("ab\0", 3)}}},
        ErrorRow{"SerialWithNul", "serial_number", {{"serial_number", std::string("\0SN1", 4)}}},
        ErrorRow{"DateWithNul", "firmware_date", {{"firmware_date", std::string("2024\0", 5)}}},
        ErrorRow{"FirmwareVersionTooLong", "firmware_version", {{"firmware_version", "1.2.34"}}},
        ErrorRow{"IpShorthand", "ip_address", {{"ip_address", "10.0.1"}}},
        ErrorRow{"MaskNotText", "subnet_mask", {{"subnet_mask", 4294967040}}},
        ErrorRow{"GatewayOctetTooLarge", "gateway", {{"gateway", "192.168.1.256"}}},
        ErrorRow{"DhcpNumber", "dhcp", {{"dhcp", 1}}},
        ErrorRow{"DswThree", "dsw", {{"dsw", json::array({true, false, true})}}},
        ErrorRow{"DswNumbers", "dsw", {{"dsw", json::array({1, 0, 1, 0})}}},
        ErrorRow{"PortTooLarge", "tcp_port", {{"tcp_port", 65536}}},
        ErrorRow{"PortNegative", "tcp_port", {{"tcp_port", -1}}},
        ErrorRow{"PortFraction", "tcp_port", {{"tcp_port", 80.5}}},
        ErrorRow{"BaudCodeText", "baud_code", {{"baud_code", "7"}}},
        ErrorRow{"TypeTooLarge", "device_type", {{"device_type", 4294967296}}},
        ErrorRow{"TypeNegative", "device_type", {{"device_type", -201}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoardJson, DocumentErrorsNameTheBoard) {
    // Three wrong shapes: a document that is no object, devices that is no array, and a board that
    // is no object.
    EXPECT_THROW(RecordsFromJson(json::array()), std::invalid_argument);
    EXPECT_THROW(RecordsFromJson(json{{"devices", "none"}}), std::invalid_argument);
    EXPECT_THROW(RecordFromJson(json::array({1, 2})), std::invalid_argument);
    // The first board is valid and the second is not, so the index in the message must be that of
    // the faulty board.
    const json doc = {{"devices", json::array({{{"mac", "00-00-00-00-00-01"}},
                                               {{"mac", "00-00-00-00-00-02"}, {"tcp_port", -5}}})}};
    try {
        RecordsFromJson(doc);
        FAIL() << "accepted";
    } catch (const std::invalid_argument& e) {
        // The index counts from zero, and the key's own message follows the path: the second
        // board's port reads devices[1].tcp_port.
        EXPECT_EQ(std::string(e.what()).rfind("devices[1].tcp_port:", 0), 0u) << e.what();
    }
}

}  // namespace
}  // namespace quorvane
