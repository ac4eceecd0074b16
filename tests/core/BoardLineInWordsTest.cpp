// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "core/discovery/DiscoveryScan.h"
#include "support/Board.h"

namespace quorvane {
namespace {

// Reads the tab-separated line a scan prints for a board back into a sentence, and gives no value
// for other lines a scan prints, such as errors and notes. A table of literal lines pins down the
// layout: padded label, an empty field, serial number, MAC, name. The last test feeds in a line
// made by OnBoardReply, so the writer and the reader of that layout cannot drift apart unnoticed.
struct WordsCase {
    const char* name;
    const char* line;
    const char* words;  // nullptr: not a device line
};

class BoardLineInWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(BoardLineInWords, ReadsEachField) {
    const WordsCase& c = GetParam();
    const std::optional<std::string> words = DiscoveryScan::BoardLineInWords(c.line);
    if (c.words == nullptr) {
        // The streamed message is evaluated on failure alone, so words is dereferenced just when
        // it holds a value.
        EXPECT_FALSE(words.has_value()) << *words;
    } else {
        // ASSERT leaves the test here, before the next line would dereference an empty optional.
        ASSERT_TRUE(words.has_value());
        EXPECT_EQ(*words, c.words);
    }
}

// Five fields are required. BlankFields has them, thanks to the tab after its MAC, while
// TooFewFields ends at the MAC and is refused.
INSTANTIATE_TEST_SUITE_P(
    Lines, BoardLineInWords,
    ::testing::Values(
        WordsCase{"Board", "ZAQENET   \t\tZQ24000017\t00-50-C2-3A-7F-01\tBoiler room",
                  "ZAQENET, serial number ZQ24000017, MAC 00-50-C2-3A-7F-01, name Boiler room"},
        WordsCase{"OtherType", "Unknown    \t\tXK00000001\t00-50-C2-3A-7F-02\tSpare",
                  "Unknown, serial number XK00000001, MAC 00-50-C2-3A-7F-02, name Spare"},
        WordsCase{"BlankFields", "ZAQENET   \t\t\t00-50-C2-3A-7F-03\t",
                  "ZAQENET, no serial number, MAC 00-50-C2-3A-7F-03, no name"},
        // Escapes stand as they are shown; the spaces inside a name are kept.
        WordsCase{"EscapedName", "ZAQENET   \t\tZQ1\t00-50-C2-3A-7F-04\tA\\x09B  C ",
                  "ZAQENET, serial number ZQ1, MAC 00-50-C2-3A-7F-04, name A\\x09B  C "},
        WordsCase{"ErrorLine", "recvfrom(-1) error = Message too long", nullptr},
        WordsCase{"SendingNote", "Sending discovery request to 255.255.255.255:10004", nullptr},
        WordsCase{"TooFewFields", "ZAQENET   \t\tZQ1\t00-50-C2-3A-7F-04", nullptr},
        WordsCase{"SecondFieldNotEmpty", "ZAQENET\tx\tZQ1\t00-50-C2-3A-7F-04\tName", nullptr}),
    [](const ::testing::TestParamInfo<WordsCase>& info) { return std::string(info.param.name); });

// The words follow the line the scan makes, whatever the board sent.
TEST(BoardLineInWordsOfAReply, ReadsTheScansOwnLine) {
    // The tab in the name is printed as \x09, so it does not split the name into a sixth field.
    BoardRecord packet = testing::Board{.serialNumber = "SN1", .deviceName = "Tab\there"}.Wire();
    const std::string line = DiscoveryScan::OnBoardReply(packet);
    EXPECT_EQ(DiscoveryScan::BoardLineInWords(line),
              "ZAQENET, serial number SN1, MAC 00-0A-1B-2C-3D-4E, name Tab\\x09here");
}

}  // namespace
}  // namespace quorvane
