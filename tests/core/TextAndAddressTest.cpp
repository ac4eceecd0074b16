// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "core/network/ErrorText.h"
#include "core/wire/Ipv4.h"
#include "core/wire/TextField.h"

namespace quorvane {
namespace {

using namespace std::string_literals;

// The result ends at whichever comes first, a NUL or the given length. Here index 2 holds the NUL,
// so "AB" comes back although the length allows ten bytes.
TEST(FieldBytes, StopsAtTheFirstNulOrTheFieldEnd) {
    // Letters follow the NUL instead of zeros, so a result that ran on past index 2 would differ
    // from "AB".
    const char withNul[10] = {'A', 'B', '\0', 'C', 'D', 'E', 'F', 'G', 'H', 'I'};
    EXPECT_EQ(FieldBytes(withNul, 10), "AB");
    // A full field has no NUL; the bytes after it belong to the next field and must not be read.
    const char full[12] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'X', 'Y'};
    // The length passed is 10 while the array holds 12, so reading too far would add "XY" to the
    // result.
    EXPECT_EQ(FieldBytes(full, 10), "0123456789");
    // With length 0 the first byte, '0', is not taken either.
    EXPECT_EQ(FieldBytes(full, 0), "");
    const char empty[4] = {};
    EXPECT_EQ(FieldBytes(empty, 4), "");
}

TEST(Latin1, EveryByteIsOneCharacterBothWays) {
    std::string all;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop. NUL is left out here; the loop of EscapeUtf8ForDisplay below starts at 0.
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    const std::string utf8 = Latin1ToUtf8(all);
    // Bytes 0x01 to 0x7F stay one byte each and 0x80 to 0xFF take two: 127 + 256 = 383.
    EXPECT_EQ(utf8.size(), 127u + 2u * 128u);
    // 0xFC is 11 111100 in bits: the upper two go into the lead byte, 0xC0 | 0x03 = 0xC3, the
    // lower six into the continuation, 0x80 | 0x3C = 0xBC.
    EXPECT_EQ(Latin1ToUtf8("\xFC"s), "\xC3\xBC");  // u with diaeresis
    std::string back;
    // ASSERT ends the test on failure, since comparing the output of a refused conversion would
    // say nothing.
    ASSERT_TRUE(Utf8ToLatin1(utf8, back));
    EXPECT_EQ(back, all);
}

TEST(Latin1, TextBeyondU00FFOrBrokenUtf8IsRefused) {
    struct Row {
        const char* name;
        std::string utf8;
    };
    // Only the first row is well-formed UTF-8: U+20AC, which has no Latin-1 byte. Among the rest,
    // C0 AF is a two-byte form of '/' (0x2F), which must be written in one byte, and in the last
    // row '(' stands where a continuation byte (0x80 to 0xBF) has to follow C3.
    const Row rows[] = {{"EuroSign", "\xE2\x82\xAC"},
                        {"LoneContinuation", "a\x80"},
                        {"TruncatedPair", "a\xC3"},
                        {"OverlongSlash", "\xC0\xAF"},
                        {"PairWithoutContinuation", "\xC3("}};
    for (const Row& row : rows) {
        // A refusal must leave the caller's string as it was, so it starts with a value that no
        // conversion here would give.
        std::string out = "untouched";
        EXPECT_FALSE(Utf8ToLatin1(row.utf8, out)) << row.name;
        EXPECT_EQ(out, "untouched") << row.name;
    }
}

// One row for both escaping suites, EscapeForDisplayTest and EscapeUtf8Test. The stream operator
// lets GoogleTest print the row's name instead of its raw control bytes.
struct EscapeRow {
    // Becomes part of the test's name, so it must be letters, digits or underscores and unique
    // within its suite.
    const char* name;
    // A std::string, because the Nul row needs all three bytes of "a\0b"; a plain char pointer
    // would end at the NUL.
    std::string bytes;
    std::string shown;
    friend std::ostream& operator<<(std::ostream& os, const EscapeRow& row) {
        return os << row.name;
    }
};

class EscapeForDisplayTest : public ::testing::TestWithParam<EscapeRow> {};

// The input is Latin-1 bytes, the result UTF-8. Controls (0x00 to 0x1F, 0x7F, 0x80 to 0x9F) become
// \x and two upper-case hex digits. A backslash is doubled, so a text that really contains \x0A
// cannot be mistaken for an escaped line feed.
TEST_P(EscapeForDisplayTest, ControlBytesBecomeEscapes) {
    EXPECT_EQ(EscapeForDisplay(GetParam().bytes), GetParam().shown);
}

// 0x9F and 0xA0 mark the upper edge of the controls: the first is escaped, the second is kept and
// written as C2 A0.
INSTANTIATE_TEST_SUITE_P(Bytes, EscapeForDisplayTest,
                         ::testing::Values(EscapeRow{"Plain", "Board 7", "Board 7"},
                                           EscapeRow{"LineFeed", "a\nb", "a\\x0Ab"},
                                           EscapeRow{"CarriageReturn", "a\rb", "a\\x0Db"},
                                           EscapeRow{"Tab", "a\tb", "a\\x09b"},
                                           EscapeRow{"Escape", "\x1B[2J", "\\x1B[2J"},
                                           EscapeRow{"Delete", "\x7F", "\\x7F"},
                                           EscapeRow{"NextLineC1", "\x85", "\\x85"},
                                           EscapeRow{"LastC1", "\x9F", "\\x9F"},
                                           EscapeRow{"Backslash", "C:\\x0A", "C:\\\\x0A"},
                                           EscapeRow{"NoBreakSpace", "\xA0", "\xC2\xA0"},
                                           EscapeRow{"UUmlaut", "M\xFCller", "M\xC3\xBCller"},
                                           EscapeRow{"YDiaeresis", "\xFF", "\xC3\xBF"},
                                           EscapeRow{"Nul", "a\0b"s, "a\\x00b"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A board's text once it went through JSON (UTF-8) shows as the board's bytes do.
TEST(EscapeUtf8ForDisplay, EveryLatin1CharacterShowsAsItsByteDoes) {
    for (int c = 0; c < 256; ++c) {
        // Built with a count, so that for c = 0 the string holds one NUL byte instead of being
        // empty.
        const std::string byte(1, static_cast<char>(c));
        // Both ways must meet: 0x85 becomes C2 85 and then \x85, just as the byte alone does, and
        // 0xE9 ends as C3 A9 either way.
        EXPECT_EQ(EscapeUtf8ForDisplay(Latin1ToUtf8(byte)), EscapeForDisplay(byte)) << c;
    }
}

class EscapeUtf8Test : public ::testing::TestWithParam<EscapeRow> {};

// Unlike EscapeForDisplay, this takes UTF-8, so a lone 0xFF is a broken byte and shows as \xFF,
// not as the letter it is in Latin-1.
TEST_P(EscapeUtf8Test, OtherCharactersKeptAndBrokenBytesEscaped) {
    EXPECT_EQ(EscapeUtf8ForDisplay(GetParam().bytes), GetParam().shown);
}

// A valid control character gives one escape of its code (C2 85 shows as \x85), while broken
// sequences give one escape per byte. ED A0 80 would be the surrogate U+D800 and F4 90 80 80 would
// be U+110000, so neither counts as a character. The LoneByte literals are split because the hex
// escape would otherwise swallow the "b".
INSTANTIATE_TEST_SUITE_P(
    Texts, EscapeUtf8Test,
    ::testing::Values(EscapeRow{"Umlaut", "wl\xC3\xA4n0", "wl\xC3\xA4n0"},
                      EscapeRow{"EuroAndEmoji", "\xE2\x82\xAC \xF0\x9F\x98\x80",
                                "\xE2\x82\xAC \xF0\x9F\x98\x80"},
                      EscapeRow{"TerminalTitle", "\x1B]0;x\x07", "\\x1B]0;x\\x07"},
                      EscapeRow{"C1AsUtf8", "\xC2\x85", "\\x85"},
                      EscapeRow{"LoneByte",
                                "a\xFF"
                                "b",
                                "a\\xFFb"},
                      EscapeRow{"StrayContinuation", "\x80", "\\x80"},
                      EscapeRow{"Overlong", "\xC0\xAF", "\\xC0\\xAF"},
                      EscapeRow{"Surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
                      EscapeRow{"PastU10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
                      EscapeRow{"CutShort", "ok\xE2\x82", "ok\\xE2\\x82"},
                      EscapeRow{"Backslash", "a\\b", "a\\\\b"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ParseRow {
    const char* name;
    const char* text;
    std::optional<Ipv4Address> address;
    friend std::ostream& operator<<(std::ostream& os, const ParseRow& row) {
        return os << row.name;
    }
};

class ParseIpv4Test : public ::testing::TestWithParam<ParseRow> {};

TEST_P(ParseIpv4Test, FourDecimalNumbersAndNothingElse) {
    EXPECT_EQ(ParseIpv4(GetParam().text), GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseIpv4Test,
                         ::testing::Values(ParseRow{"Private", "192.168.1.20", 0xC0A80114},
                                           ParseRow{"Zero", "0.0.0.0", 0},
                                           ParseRow{"Broadcast", "255.255.255.255", 0xFFFFFFFF},
                                           ParseRow{"ZeroOctets", "10.0.0.1", 0x0A000001},
                                           ParseRow{"ThreeNumbers", "10.0.1", std::nullopt},
                                           ParseRow{"OneNumber", "167772161", std::nullopt},
                                           ParseRow{"FiveNumbers", "1.2.3.4.5", std::nullopt},
                                           ParseRow{"OctetTooLarge", "256.1.1.1", std::nullopt},
                                           ParseRow{"LastOctetTooLarge", "1.1.1.256", std::nullopt},
                                           ParseRow{"FourDigits", "1000.1.1.1", std::nullopt},
                                           ParseRow{"LeadingSpace", " 1.2.3.4", std::nullopt},
                                           ParseRow{"TrailingSpace", "1.2.3.4 ", std::nullopt},
                                           ParseRow{"LeadingZero", "01.2.3.4", std::nullopt},
                                           ParseRow{"LeadingZeroLast", "1.2.3.04", std::nullopt},
                                           ParseRow{"Hex", "0x0A.0.0.1", std::nullopt},
                                           ParseRow{"Sign", "+1.2.3.4", std::nullopt},
                                           ParseRow{"EmptyOctet", "1..3.4", std::nullopt},
                                           ParseRow{"TrailingDot", "1.2.3.4.", std::nullopt},
                                           ParseRow{"Empty", "", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AddressToText, DottedFirstOctetFirst) {
    EXPECT_EQ(AddressToText(0), "0.0.0.0");
    EXPECT_EQ(AddressToText(0xC0A80114), "192.168.1.20");
    EXPECT_EQ(AddressToText(0xFFFFFFFF), "255.255.255.255");
    EXPECT_EQ(ParseIpv4(AddressToText(0x0A00FF01)), 0x0A00FF01u);
}

TEST(IsLoopback, TheWhole127SlashEightAndNothingBeside) {
    for (const Ipv4Address a : {0x7F000000u, 0x7F000001u, 0x7F0A0B0Cu, 0x7FFFFFFFu}) {
        EXPECT_TRUE(IsLoopback(a)) << AddressToText(a);
    }
    for (const Ipv4Address a : {0x7EFFFFFFu, 0x80000000u, 0x00000000u, 0xFFFFFFFFu, 0x0100007Fu}) {
        EXPECT_FALSE(IsLoopback(a)) << AddressToText(a);
    }
}

TEST(GetErrorText, SystemTextOfTheCodeOrOfErrno) {
    // The expected words are the C library's English messages, so they depend on platform and
    // locale.
    EXPECT_EQ(GetErrorText(EMSGSIZE), "Message too long");
    // -1 asks for the text of errno. It is set right before the call because a library call in
    // between could change it.
    errno = EACCES;
    EXPECT_EQ(GetErrorText(-1), "Permission denied");
    // A code the system does not know still gives a text, not an empty or stale one.
    const std::string unknown = GetErrorText(123456);
    EXPECT_NE(unknown, "");
    EXPECT_NE(unknown, "Permission denied");
}

}  // namespace
}  // namespace quorvane
