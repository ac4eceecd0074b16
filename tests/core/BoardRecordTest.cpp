// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "core/wire/BoardRecord.h"
#include "support/Bytes.h"

namespace quorvane {
namespace {

using testing::ValueOf;

// Pins the 117-byte board record to its wire layout and checks the helpers that read and write its
// fields. Most tests build a PacketBytes image, write bytes at literal wire offsets, run it
// through DecodeReply and compare the resulting record or text. The offsets are written out
// instead of taken from the struct, so a layout change cannot move the test data along with the
// code. Parameterised suites take rows of input and expected output, and a row's name labels it in
// the test output. Where a lenient and a strict helper exist for the same value, one row holds the
// answers of both.
TEST(BoardRecord, ConstantsAreTheWireValues) {
    EXPECT_EQ(sizeof(BoardRecord), 117u);
    EXPECT_EQ(ENET_PACKET_SIZE, 117u);
    EXPECT_EQ(ENET_UDP_PORT, 10004);
    EXPECT_EQ(ENET_COMMAND, 4);
    EXPECT_EQ(ENET_DEVICE_TYPE, 201u);
}

// Each field at its wire offset and width: a stray padding byte or a wrong width shows here.
TEST(BoardRecord, FieldsSitAtTheirWireOffsets) {
    // offset and width are measured from the struct, the expected pair is typed in by hand.
    struct Row {
        const char* name;
        std::size_t offset, width, expectedOffset, expectedWidth;
    };
#define FIELD(f, at, width) \
    Row { #f, offsetof(BoardRecord, f), sizeof(BoardRecord::f), at, width }
    // The rows leave no gap: each offset is the previous offset plus its width, as in 57 + 26 = 83
    // for tcpPort, and the last one ends at 87 + 30 = 117. A new field must keep that chain whole.
    const Row rows[] = {
        FIELD(magic, 0, 4),
        FIELD(command, 4, 2),
        FIELD(operation, 6, 1),
        FIELD(reserved1, 7, 1),
        FIELD(mac, 8, 6),
        FIELD(serialNumber, 14, 10),
        FIELD(ipAddress, 24, 4),
        FIELD(subnetMask, 28, 4),
        FIELD(gateway, 32, 4),
        FIELD(dhcp, 36, 1),
        FIELD(firmwareVersion, 37, 5),
        FIELD(firmwareDate, 42, 10),
        FIELD(deviceType, 52, 4),
        FIELD(dsw, 56, 1),
        FIELD(deviceName, 57, 26),
        FIELD(tcpPort, 83, 2),
        FIELD(baudCode, 85, 2),
        FIELD(reserved2, 87, 30),
    };
#undef FIELD
    for (const Row& row : rows) {
        EXPECT_EQ(row.offset, row.expectedOffset) << row.name;
        EXPECT_EQ(row.width, row.expectedWidth) << row.name;
    }
}

TEST(BoardRecord, DiscoveryRequestIsMagicCommandFourAndZeros) {
    const PacketBytes bytes = ToBytes(MakeDiscoveryRequest());
    PacketBytes expected{};
    // The command is two bytes, high byte first, so 4 is 0x00 0x04. The seventh byte is operation
    // 0, and the value-initialised array supplies the other 110 zeros.
    const std::uint8_t head[] = {'K', 'W', 'P', 'T', 0x00, 0x04, 0x00};
    std::memcpy(expected.data(), head, sizeof head);
    EXPECT_EQ(bytes, expected);
}

TEST(BoardRecord, ConfigureCommandCarriesOperationTwo) {
    const PacketBytes bytes = ToBytes(MakeCommandPacket(ENET_OP_CONFIGURE));
    // The length is given because the magic has no terminating zero; the next byte belongs to the
    // command.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), 4), "KWPT");
    EXPECT_EQ(bytes[4], 0x00);
    EXPECT_EQ(bytes[5], 0x04);
    EXPECT_EQ(bytes[6], 0x02);
    // Starts behind the operation byte, so the MAC and all settings must come out zero until a
    // caller fills them in.
    for (std::size_t i = 7; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0) << "byte " << i;
}

// error is compared only for rows that are no reply; in the "Exact" row it is a filler.
struct SizeRow {
    const char* name;
    std::size_t size;
    bool isReply;
    DecodeError error;
    friend std::ostream& operator<<(std::ostream& os, const SizeRow& row) { return os << row.name; }
};

class DecodeReplySize : public ::testing::TestWithParam<SizeRow> {};

TEST_P(DecodeReplySize, OnlyExactly117BytesIsAReply) {
    const SizeRow& row = GetParam();
    // Parentheses make row.size copies of 0xFF. The 117-byte row therefore has no KWPT magic and
    // is still expected to decode: length is what decides here.
    const std::vector<std::uint8_t> datagram(row.size, 0xFF);
    const DecodeResult r = DecodeReply(datagram);
    ASSERT_EQ(r.packet.has_value(), row.isReply);
    if (!row.isReply) {
        EXPECT_EQ(r.error, row.error);
    }
}

// 116 and 118 sit on either side of the one accepted length, and an empty datagram counts as too
// short. The lambda turns the row name into the test name, so names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Sizes, DecodeReplySize,
                         ::testing::Values(SizeRow{"Empty", 0, false, DecodeError::TooShort},
                                           SizeRow{"Sixty", 60, false, DecodeError::TooShort},
                                           SizeRow{"OneShort", 116, false, DecodeError::TooShort},
                                           SizeRow{"Exact", 117, true, DecodeError::TooShort},
                                           SizeRow{"OneLong", 118, false, DecodeError::TooLong},
                                           SizeRow{"Jumbo", 9000, false, DecodeError::TooLong}),
                         [](const auto& info) { return std::string(info.param.name); });

// A wire image with distinct bytes everywhere, so that any byte moved or changed shows.
PacketBytes PatternBytes() {
    PacketBytes b;
    // 7 shares no factor with 256, so the values repeat only after 256 steps and the 117 bytes all
    // differ. Byte 36 is 255 and byte 37 wraps to 6.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return b;
}

TEST(BoardRecord, ReceivedFormSwapsExactlyTheSixNumbers) {
    PacketBytes wire = PatternBytes();
    const std::uint8_t ip[] = {192, 168, 1, 20}, mask[] = {255, 255, 255, 0},
                       gw[] = {192, 168, 1, 1}, type[] = {0, 0, 0, 0xC9};
    std::memcpy(&wire[24], ip, 4);
    std::memcpy(&wire[28], mask, 4);
    std::memcpy(&wire[32], gw, 4);
    std::memcpy(&wire[52], type, 4);
    // 0x08 * 256 + 0x35 = 2048 + 53 = 2101.
    wire[83] = 0x08;  // tcpPort 2101
    wire[84] = 0x35;
    wire[85] = 0x00;  // baudCode 3
    wire[86] = 0x03;

    const DecodeResult r = DecodeReply(wire);
    ASSERT_TRUE(r.packet);
    const BoardRecord& p = *r.packet;
    EXPECT_EQ(ValueOf(p.ipAddress), 0xC0A80114u);
    EXPECT_EQ(ValueOf(p.subnetMask), 0xFFFFFF00u);
    EXPECT_EQ(ValueOf(p.gateway), 0xC0A80101u);
    EXPECT_EQ(ValueOf(p.deviceType), 201u);
    EXPECT_EQ(ValueOf(p.tcpPort), 2101);
    EXPECT_EQ(ValueOf(p.baudCode), 3);

    const PacketBytes received = ToBytes(p);
    // The three addresses fill bytes 24 to 35, deviceType 52 to 55, tcpPort and baudCode 83 to 86.
    // The two-byte command at offset 4 is not in the list, so it must stay as it arrived.
    auto isNumeric = [](std::size_t i) {
        return (i >= 24 && i < 36) || (i >= 52 && i < 56) || (i >= 83 && i < 87);
    };
    for (std::size_t i = 0; i < wire.size(); ++i) {
        if (!isNumeric(i)) {
            EXPECT_EQ(received[i], wire[i]) << "byte " << i << " changed";
        }
    }

    // ToWireForm converts its argument in place, so it gets a copy. Equality with the original
    // image shows that it undoes exactly what DecodeReply converted.
    BoardRecord back = p;
    ToWireForm(back);
    EXPECT_EQ(ToBytes(back), wire);
}

TEST(BoardRecord, FromBytesAndToBytesAreInverse) {
    // The pattern also fills the reserved fields, so a copy that skipped them would fail.
    const PacketBytes wire = PatternBytes();
    EXPECT_EQ(ToBytes(FromBytes(wire)), wire);
}

// typeBytes are in wire order. label is the padded text and trimmed the same text without its
// trailing spaces.
struct LabelRow {
    const char* name;
    std::uint8_t typeBytes[4];
    const char* label;
    const char* trimmed;  // without the padding
    friend std::ostream& operator<<(std::ostream& os, const LabelRow& row) {
        return os << row.name;
    }
};

class DeviceTypeLabelTest : public ::testing::TestWithParam<LabelRow> {};

TEST_P(DeviceTypeLabelTest, LabelOfTheWireBytes) {
    const LabelRow& row = GetParam();
    PacketBytes wire{};
    std::memcpy(&wire[52], row.typeBytes, 4);
    const DecodeResult r = DecodeReply(wire);
    ASSERT_TRUE(r.packet);
    // The std::string makes this a comparison of characters, trailing spaces included.
    EXPECT_EQ(std::string(DeviceTypeLabel(r.packet->deviceType)), row.label);
    EXPECT_EQ(DeviceTypeName(r.packet->deviceType), row.trimmed);
}

// 00 00 00 C9 is 201, the one known type. The same bytes reversed give 3372220416 and must be
// unknown, which catches a missing or doubled byte swap.
INSTANTIATE_TEST_SUITE_P(
    Types, DeviceTypeLabelTest,
    ::testing::Values(
        LabelRow{"Type201", {0x00, 0x00, 0x00, 0xC9}, "ZAQENET   ", "ZAQENET"},
        LabelRow{"Type201WrongOrder", {0xC9, 0x00, 0x00, 0x00}, "Unknown    ", "Unknown"},
        LabelRow{"Zero", {0, 0, 0, 0}, "Unknown    ", "Unknown"},
        LabelRow{"Type202", {0, 0, 0, 0xCA}, "Unknown    ", "Unknown"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoardRecord, LabelsKeepTheirTrailingSpaces) {
    // Seven letters and three spaces against seven letters and four: the two labels differ in
    // length, so code must not assume a common width.
    EXPECT_EQ(std::strlen(ENET_LABEL_KNOWN), 10u);
    EXPECT_EQ(std::strlen(ENET_LABEL_UNKNOWN), 11u);
}

// text and rate part ways above code 7: the text falls back to "115200" while the rate is empty.
struct BaudDecodeRow {
    const char* name;
    std::uint8_t wire[2];
    const char* text;
    std::optional<std::uint32_t> rate;  // nothing outside the table
    friend std::ostream& operator<<(std::ostream& os, const BaudDecodeRow& row) {
        return os << row.name;
    }
};

class BaudDecode : public ::testing::TestWithParam<BaudDecodeRow> {};

TEST_P(BaudDecode, CodeFromTheWireGivesItsText) {
    const BaudDecodeRow& row = GetParam();
    PacketBytes wire{};
    wire[85] = row.wire[0];
    wire[86] = row.wire[1];
    const DecodeResult r = DecodeReply(wire);
    ASSERT_TRUE(r.packet);
    EXPECT_EQ(DecodeBaud(r.packet->baudCode), row.text);
    EXPECT_EQ(BaudRate(r.packet->baudCode), row.rate);
}

// Codes 0 to 7 are the whole table and 8 is the first one past it. Bytes 01 00 mean 256; read in
// the wrong order they would be code 1 and give "2400".
INSTANTIATE_TEST_SUITE_P(
    Codes, BaudDecode,
    ::testing::Values(
        BaudDecodeRow{"Code0", {0, 0}, "1200", 1200}, BaudDecodeRow{"Code1", {0, 1}, "2400", 2400},
        BaudDecodeRow{"Code2", {0, 2}, "4800", 4800}, BaudDecodeRow{"Code3", {0, 3}, "9600", 9600},
        BaudDecodeRow{"Code4", {0, 4}, "19200", 19200},
        BaudDecodeRow{"Code5", {0, 5}, "38400", 38400},
        BaudDecodeRow{"Code6", {0, 6}, "57600", 57600},
        BaudDecodeRow{"Code7", {0, 7}, "115200", 115200},
        BaudDecodeRow{"Code8", {0, 8}, "115200", std::nullopt},
        BaudDecodeRow{"Code256FromSwappedBytes", {1, 0}, "115200", std::nullopt},
        BaudDecodeRow{"CodeMax", {0xFF, 0xFF}, "115200", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// code is the answer of EncodeBaud, strict that of ParseBaud, which is empty for text outside the
// table.
struct BaudEncodeRow {
    const char* name;
    const char* text;
    std::uint16_t code;
    std::optional<std::uint16_t> strict;
    friend std::ostream& operator<<(std::ostream& os, const BaudEncodeRow& row) {
        return os << row.name;
    }
};

class BaudEncode : public ::testing::TestWithParam<BaudEncodeRow> {};

TEST_P(BaudEncode, TextGivesItsCode) {
    const BaudEncodeRow& row = GetParam();
    // EncodeBaud gives 7 both for "115200" and for unknown text, so a caller that must tell them
    // apart needs ParseBaud.
    EXPECT_EQ(EncodeBaud(row.text), row.code);
    EXPECT_EQ(ParseBaud(row.text), row.strict);
}

// The text must match an entry exactly: "9600 " and "09600" are refused although a number parser
// would read 9600 from both.
INSTANTIATE_TEST_SUITE_P(Texts, BaudEncode,
                         ::testing::Values(BaudEncodeRow{"Text1200", "1200", 0, 0},
                                           BaudEncodeRow{"Text9600", "9600", 3, 3},
                                           BaudEncodeRow{"Text57600", "57600", 6, 6},
                                           BaudEncodeRow{"Text115200", "115200", 7, 7},
                                           BaudEncodeRow{"Empty", "", 7, std::nullopt},
                                           BaudEncodeRow{"TrailingSpace", "9600 ", 7, std::nullopt},
                                           BaudEncodeRow{"LeadingZero", "09600", 7, std::nullopt},
                                           BaudEncodeRow{"NotInTable", "300", 7, std::nullopt},
                                           BaudEncodeRow{"Word", "fast", 7, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

struct MacFormatRow {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* text;
    friend std::ostream& operator<<(std::ostream& os, const MacFormatRow& row) {
        return os << row.name;
    }
};

class FormatMacTest : public ::testing::TestWithParam<MacFormatRow> {};

TEST_P(FormatMacTest, UpperCasePairsJoinedByDashes) {
    const MacFormatRow& row = GetParam();
    // data() of an empty vector may be null, so with a count of 0 the result must be empty without
    // reading the pointer.
    EXPECT_EQ(FormatMac(static_cast<int>(row.bytes.size()), row.bytes.data()), row.text);
}

// Values below 0x10 keep their leading zero (0x0A gives "0A"), and no dash follows the last pair.
INSTANTIATE_TEST_SUITE_P(
    Macs, FormatMacTest,
    ::testing::Values(
        MacFormatRow{"Example", {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E}, "00-0A-1B-2C-3D-4E"},
        MacFormatRow{"AllOnes", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "FF-FF-FF-FF-FF-FF"},
        MacFormatRow{"LowerHexDigits", {0xab, 0xcd, 0xef, 0x01, 0x23, 0x45}, "AB-CD-EF-01-23-45"},
        MacFormatRow{"OneByte", {0x7E}, "7E"}, MacFormatRow{"None", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormatMac, EachCallHasItsOwnText) {
    const std::uint8_t a[6] = {1, 2, 3, 4, 5, 6}, b[6] = {0xA, 0xB, 0xC, 0xD, 0xE, 0xF};
    // Both texts are taken before either is compared, so the first must survive the second call.
    const std::string first = FormatMac(6, a);
    const std::string second = FormatMac(6, b);
    EXPECT_EQ(first, "01-02-03-04-05-06");
    EXPECT_EQ(second, "0A-0B-0C-0D-0E-0F");
}

// An empty mac means that the text must be refused.
struct MacParseRow {
    const char* name;
    const char* text;
    std::optional<MacAddress> mac;
    friend std::ostream& operator<<(std::ostream& os, const MacParseRow& row) {
        return os << row.name;
    }
};

class ParseMacTest : public ::testing::TestWithParam<MacParseRow> {};

TEST_P(ParseMacTest, SixPairsWithOneKindOfSeparator) {
    const MacParseRow& row = GetParam();
    EXPECT_EQ(ParseMac(row.text), row.mac);
}

constexpr MacAddress kMac{0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};

// The separator may be a dash or a colon but must stay the same throughout. The "LeadingSpace"
// text has 17 characters, just like a valid address, so a length check alone would let it through.
// "+E" and "4G" are there because common number parsers accept a sign or stop quietly at the first
// bad digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseMacTest,
    ::testing::Values(MacParseRow{"Dashes", "00-0A-1B-2C-3D-4E", kMac},
                      MacParseRow{"Colons", "00:0A:1B:2C:3D:4E", kMac},
                      MacParseRow{"LowerCase", "00-0a-1b-2c-3d-4e", kMac},
                      MacParseRow{"AllOnes", "FF-FF-FF-FF-FF-FF",
                                  MacAddress{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                      MacParseRow{"MixedSeparators", "00-0A:1B-2C-3D-4E", std::nullopt},
                      MacParseRow{"DotSeparator", "00.0A.1B.2C.3D.4E", std::nullopt},
                      MacParseRow{"FivePairs", "00-0A-1B-2C-3D", std::nullopt},
                      MacParseRow{"SevenPairs", "00-0A-1B-2C-3D-4E-5F", std::nullopt},
                      MacParseRow{"TrailingDash", "00-0A-1B-2C-3D-4E-", std::nullopt},
                      MacParseRow{"TrailingNewline", "00-0A-1B-2C-3D-4E\n", std::nullopt},
                      MacParseRow{"LeadingSpace", " 00-0A-1B-2C-3D-4", std::nullopt},
                      MacParseRow{"NotHex", "00-0A-1B-2C-3D-4G", std::nullopt},
                      MacParseRow{"SignInPair", "00-0A-1B-2C-3D-+E", std::nullopt},
                      MacParseRow{"NoSeparators", "000A1B2C3D4E", std::nullopt},
                      MacParseRow{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseMac, ReadsBackWhatFormatMacWrites) {
    const MacAddress mac{0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01};
    // ParseMac returns an optional, which equals a plain MacAddress only if it holds that value; a
    // refusal fails here too.
    EXPECT_EQ(ParseMac(FormatMac(6, mac.data())), mac);
}

TEST(BoardRecord, DswBitsFourToSevenAreIgnored) {
    // 0xF5 is 1111 0101: bits 0 and 2 are set in the lower half. The index of DswOn counts from 0,
    // so index 2 is DSW3.
    const std::uint8_t dsw = 0xF5;  // DSW1 and DSW3 on, upper bits set
    EXPECT_TRUE(DswOn(dsw, 0));
    EXPECT_FALSE(DswOn(dsw, 1));
    EXPECT_TRUE(DswOn(dsw, 2));
    EXPECT_FALSE(DswOn(dsw, 3));
}

}  // namespace
}  // namespace quorvane
