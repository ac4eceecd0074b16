// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>

#include "protocol/DeviceExport.h"
#include "protocol/DeviceJson.h"
#include "protocol/TextField.h"
#include "support/Board.h"
#include "support/Bytes.h"

namespace quorvane {
namespace {

using nlohmann::json;
using testing::Board;
using testing::ValueOf;

// A record as DeviceFromJson makes one: no header, which the JSON form does not carry. DHCP is on,
// every text field but the name fills its field, and the name holds a Latin-1 letter and control
// bytes.
EnetPacket FullRecord() {
    // Checks the JSON form of device records in both directions: writing records, reading them
    // back, and refusing bad input with a message that names the key. Most tests start from
    // FullRecord, turn it into JSON, change a key or a field, and look at what the reader or
    // writer makes of it. Round trips pass through dumped text and not just through JSON objects,
    // so character encoding is tested as well. The error cases are table rows, each a small change
    // to a device that is otherwise valid.
    EnetPacket r =
        Board{.dhcp = 1, .firmwareVersion = "1.2.3", .deviceName = "M\xFCller\tline\nbreak"}
            .Record();
    // The bytes before mac are cleared because JSON cannot bring them back; otherwise the memcmp
    // of whole records after a round trip would fail.
    std::memset(&r, 0, offsetof(EnetPacket, mac));
    return r;
}

TEST(DeviceJson, RecordAsJson) {
    const nlohmann::ordered_json j = DeviceToJson(FullRecord());
    std::vector<std::string> keys;
    for (const auto& item : j.items()) keys.push_back(item.key());
    // An ordered_json keeps the order of insertion, so this compares the order of the keys as well
    // as their names.
    EXPECT_EQ(keys, DeviceFieldNames());
    EXPECT_EQ(j["mac"], "00-0A-1B-2C-3D-4E");
    EXPECT_EQ(j["device_type"], 201);
    EXPECT_EQ(j["label"], "ZAQENET");
    EXPECT_EQ(j["serial_number"], "ZQ00012345");
    // The field holds Latin-1 and JSON holds UTF-8: the one byte FC becomes the two bytes C3 BC,
    // while the tab and the line end stay as they are.
    EXPECT_EQ(j["device_name"], "M\xC3\xBCller\tline\nbreak");
    EXPECT_EQ(j["ip_address"], "192.168.0.10");
    EXPECT_EQ(j["subnet_mask"], "255.255.255.0");
    EXPECT_EQ(j["gateway"], "192.168.0.1");
    EXPECT_EQ(j["dhcp"], true);
    EXPECT_EQ(j["firmware_version"], "1.2.3");
    EXPECT_EQ(j["firmware_date"], "2024-05-17");
    EXPECT_EQ(j["dsw"], json::array({true, false, true, false}));
    EXPECT_EQ(j["tcp_port"], 10001);
    EXPECT_EQ(j["baud_code"], 3);
    EXPECT_EQ(j["baud"], 9600);
}

// Written board by board, the document is still the one JSON document with its keys.
TEST(DeviceJson, StreamedDocumentIsTheWholeDocumentWithInterfacesAndWarnings) {
    // No board gives an empty array, one board needs no separator, and three need separators
    // between them, which is where a writer that works piece by piece can go wrong.
    for (std::size_t count : {0u, 1u, 3u}) {
        std::vector<BoardEntry> boards(count);
        nlohmann::ordered_json expected = {{"devices", nlohmann::ordered_json::array()}};
        for (std::size_t i = 0; i < count; ++i) {
            boards[i].record = FullRecord();
            // The last byte of the address makes each board different, so boards written in the
            // wrong order or twice would be noticed.
            boards[i].record.mac[5] = static_cast<std::uint8_t>(i);
            boards[i].interfaces = {"eth0", "wlan0"};
            // Only the second board has a warning, so that both empty and filled warning lists are
            // written in one document.
            if (i == 1)
                boards[i].warnings = {"address 192.168.1.20 is also held by 2 other boards"};
            nlohmann::ordered_json device = DeviceToJson(boards[i].record);
            device["interfaces"] = boards[i].interfaces;
            device["warnings"] = boards[i].warnings;
            expected["devices"].push_back(device);
        }
        std::ostringstream out;
        WriteJson(out, boards);
        // Comparing parsed values first separates wrong content from wrong layout; json ignores
        // the order of keys, which the text comparison below then covers.
        EXPECT_EQ(json::parse(out.str()), json(expected)) << out.str();
        EXPECT_EQ(out.str(), expected.dump(2) + "\n") << "the same layout as one dump";
    }
}

// The label follows from the device type and the rate from the baud code, so both are changed in
// the record and not in the JSON.
TEST(DeviceJson, LabelAndBaudForEachKindOfCode) {
    EnetPacket r = FullRecord();
    r.deviceType = 7;
    r.baudCode = 7;
    EXPECT_EQ(DeviceToJson(r)["label"], "Unknown");
    EXPECT_EQ(DeviceToJson(r)["baud"], 115200);
    // Outside the table the rate is unknown, though the table and dialogs show 115200.
    r.baudCode = 8;
    EXPECT_TRUE(DeviceToJson(r)["baud"].is_null());
    // The code itself is still written, so a record with an unknown rate loses nothing on the way
    // through JSON.
    EXPECT_EQ(DeviceToJson(r)["baud_code"], 8);
}

TEST(DeviceJson, RoundTripThroughTextKeepsEveryField) {
    const EnetPacket original = FullRecord();
    // The same record goes in twice, so the second result also shows that reading one device
    // leaves nothing behind that changes the next.
    const std::string text = DevicesToJson({original, original}).dump();
    const std::vector<EnetPacket> back = DevicesFromJson(json::parse(text));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(std::memcmp(&back[0], &original, sizeof original), 0);
    EXPECT_EQ(std::memcmp(&back[1], &original, sizeof original), 0);
}

TEST(DeviceJson, EveryLatin1ByteSurvivesTheRoundTrip) {
    EnetPacket r = FullRecord();
    // The starts are 1, 27, 53 and so on up to 235, one name field of 26 bytes at a time.
    for (int start = 1; start < 256; start += ENET_NAME_LEN) {
        for (std::size_t i = 0; i < ENET_NAME_LEN; ++i) {
            // The remainder keeps the values within 1 to 255. In the last round the field runs
            // from 235 to 255 and then goes on with 1 to 5, so it is full each time and never
            // holds a 0.
            r.deviceName[i] = static_cast<char>(1 + (start - 1 + static_cast<int>(i)) % 255);
        }
        const EnetPacket back = DeviceFromJson(json::parse(DeviceToJson(r).dump()));
        EXPECT_EQ(FieldBytes(back.deviceName, ENET_NAME_LEN),
                  FieldBytes(r.deviceName, ENET_NAME_LEN));
    }
}

TEST(DeviceJson, OnlyTheMacIsRequired) {
    // The address has colons and lower-case digits, while FormatMac writes dashes and capitals, so
    // this also shows that the reader takes either spelling.
    const EnetPacket r = DeviceFromJson(json{{"mac", "00:0a:1b:2c:3d:4e"}});
    EXPECT_EQ(FormatMac(6, r.mac), "00-0A-1B-2C-3D-4E");
    EXPECT_EQ(ValueOf(r.deviceType), ENET_DEVICE_TYPE);
    // A missing baud code becomes 7, the code for 115200, and not 0 as the other missing numbers
    // below do.
    EXPECT_EQ(ValueOf(r.baudCode), 7);
    EXPECT_EQ(ValueOf(r.ipAddress), 0u);
    EXPECT_EQ(ValueOf(r.dhcp), 0);
    EXPECT_EQ(FieldBytes(r.deviceName, ENET_NAME_LEN), "");
}

// Files written before label lost its padding and baud became a number read as well.
TEST(DeviceJson, DerivedKeysAreIgnoredInEveryForm) {
    // Each pair contradicts the record, whose type is 201 and whose baud code is 3, or has another
    // JSON type. If the reader used either key, the type or the code would change or the device
    // would be refused.
    for (const auto& [label, baud] : std::vector<std::pair<json, json>>{
             {"Unknown    ", "1200"}, {"Unknown", 1200}, {"ZAQENET   ", nullptr}}) {
        json j = DeviceToJson(FullRecord());
        j["label"] = label;
        j["baud"] = baud;
        const EnetPacket r = DeviceFromJson(j);
        EXPECT_EQ(ValueOf(r.deviceType), ENET_DEVICE_TYPE) << label;
        EXPECT_EQ(ValueOf(r.baudCode), 3) << baud;
    }
}

// The text is 52 bytes of UTF-8 but 26 bytes in the field, so the length limit has to be applied
// after the conversion to Latin-1.
TEST(DeviceJson, NameOf26Latin1CharactersFitsAlthoughItsUtf8IsLonger) {
    std::string name;
    for (int i = 0; i < 26; ++i) name += "\xC3\xA9";  // e acute, one byte in the field
    const EnetPacket r = DeviceFromJson(json{{"mac", "00-00-00-00-00-01"}, {"device_name", name}});
    EXPECT_EQ(FieldBytes(r.deviceName, ENET_NAME_LEN), std::string(26, '\xE9'));
}

// One bad input and the key that has to be blamed for it. A null change means that the key is
// removed from the device instead of being patched.
struct ErrorRow {
    const char* name;
    const char* key;  // the key the message names
    json change;      // merged into a valid device
    // GoogleTest prints the parameter of a failing test with this operator, so the report shows
    // the row's name.
    friend std::ostream& operator<<(std::ostream& os, const ErrorRow& row) {
        return os << row.name;
    }
};

class DeviceJsonError : public ::testing::TestWithParam<ErrorRow> {};

TEST_P(DeviceJsonError, RefusedNamingTheKey) {
    json j = DeviceToJson(FullRecord());
    const ErrorRow& row = GetParam();
    // The removal is a case of its own because a null patch passed to merge_patch would replace
    // the whole device with null, not take out one key.
    if (row.change.is_null()) {
        j.erase(row.key);
    } else {
        j.merge_patch(row.change);
    }
    try {
        DeviceFromJson(j);
        FAIL() << "accepted " << j.dump();
    } catch (const std::invalid_argument& e) {
        // rfind with position 0 can only match at the start, so the message has to begin with the
        // key and a colon; the wording after that is free.
        EXPECT_EQ(std::string(e.what()).rfind(std::string(row.key) + ":", 0), 0u) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, DeviceJsonError,
    ::testing::Values(
        ErrorRow{"MissingMac", "mac", nullptr}, ErrorRow{"MacNotText", "mac", {{"mac", 12}}},
        ErrorRow{"MacFivePairs", "mac", {{"mac", "00-0A-1B-2C-3D"}}},
        ErrorRow{"SerialTooLong", "serial_number", {{"serial_number", "01234567890"}}},
        ErrorRow{"NameTooLong", "device_name", {{"device_name", std::string(27, 'n')}}},
        ErrorRow{"NameNotLatin1", "device_name", {{"device_name", "\xE2\x82\xAC"}}},
        ErrorRow{"NameNotText", "device_name", {{"device_name", 5}}},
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

TEST(DeviceJson, DocumentErrorsNameTheDevice) {
    // These three have the wrong shape as a whole: a document that is an array, a device list that
    // is text, and a device that is an array.
    EXPECT_THROW(DevicesFromJson(json::array()), std::invalid_argument);
    EXPECT_THROW(DevicesFromJson(json{{"devices", "none"}}), std::invalid_argument);
    EXPECT_THROW(DeviceFromJson(json::array({1, 2})), std::invalid_argument);
    // The first device is valid and the second has the bad port, so the index in the message has
    // to be counted from 0 and cannot be right by chance.
    const json doc = {{"devices", json::array({{{"mac", "00-00-00-00-00-01"}},
                                               {{"mac", "00-00-00-00-00-02"}, {"tcp_port", -5}}})}};
    try {
        DevicesFromJson(doc);
        FAIL() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()).rfind("devices[1].tcp_port:", 0), 0u) << e.what();
    }
}

}  // namespace
}  // namespace quorvane
