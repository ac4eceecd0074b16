// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Recorders.h"
#include "protocol/LogWriter.h"

namespace quorvane {
namespace {

using testing::RecordingLogTarget;
using Lines = std::vector<std::string>;

// A LogWriter writes into a recording target that keeps each call it gets, so the tests can check
// line text, tags, results and the order of calls. A message first has its level compared with the
// threshold; one that passes is formatted, cut to 255 characters and split into lines by the same
// rules that the AddText tests pin down. Each accepted line is added and then widens the extent,
// one selection follows if auto-select is on, and a negative level ends with a terminate call.
// SetLevel sets threshold and auto-select together, so tests that expect selections call it first.
class LogWriterTest : public ::testing::Test {
protected:
    RecordingLogTarget target;
    // Built from target, which must stay declared above it: members are initialised in declaration
    // order.
    LogWriter log{target};
};

TEST_F(LogWriterTest, StartsAtThresholdOneWithoutAutoSelect) {
    EXPECT_EQ(log.GetLevel(), 1);
    EXPECT_FALSE(log.GetAutoSelect());
}

TEST_F(LogWriterTest, SetLevelClampsAboveTenOnly) {
    struct Row {
        int level, stored;
    };
    // There is no lower bound: 11 and INT_MAX are stored as 10, but -3 and INT_MIN are stored
    // unchanged.
    const Row rows[] = {{25, 10}, {11, 10}, {10, 10},      {1, 1},
                        {0, 0},   {-3, -3}, {INT_MAX, 10}, {INT_MIN, INT_MIN}};
    for (const Row& row : rows) {
        log.SetLevel(row.level, true);
        EXPECT_EQ(log.GetLevel(), row.stored) << "SetLevel(" << row.level << ")";
        EXPECT_TRUE(log.GetAutoSelect());
    }
    log.SetLevel(1, false);
    EXPECT_FALSE(log.GetAutoSelect());
}

// The comparison is unsigned: a negative level passes every threshold, a negative threshold
// stops every non-negative level.
TEST_F(LogWriterTest, LevelAgainstThresholdComparedUnsigned) {
    struct Row {
        int threshold, level;
        bool shown;
    };
    // As 32-bit unsigned values, threshold -3 is 4294967293: level 10 is below it and dropped, -1
    // (4294967295) passes, and -5 (4294967291) is dropped although it is negative too.
    const Row rows[] = {{1, 0, false},   {1, 1, true},   {1, 9, true},   {10, 9, false},
                        {10, 10, true},  {10, -1, true}, {-3, 0, false}, {-3, 1, false},
                        {-3, 10, false}, {-3, -1, true}, {-3, -3, true}, {-3, -5, false}};
    for (const Row& row : rows) {
        // A fresh target for each row, so the line count can only be 0 or 1.
        RecordingLogTarget t;
        LogWriter w(t);
        w.SetLevel(row.threshold, false);
        const int length = w.LogPrintf(row.level, "x%d", 5);
        EXPECT_EQ(t.lines.size(), row.shown ? 1u : 0u)
            << "threshold " << row.threshold << ", level " << row.level;
        EXPECT_EQ(length, row.shown ? 2 : 0)
            << "threshold " << row.threshold << ", level " << row.level;
    }
}

TEST_F(LogWriterTest, DroppedLineIsNotFormatted) {
    // %n stores the number of characters written so far, so -1 survives only if the format was
    // never processed.
    int written = -1;
    EXPECT_EQ(log.LogPrintf(0, "abc%n", &written), 0);
    EXPECT_EQ(written, -1);
    EXPECT_TRUE(target.calls.empty());
    // The same call at a level that passes does format, so the probe above can see the difference.
    EXPECT_EQ(log.LogPrintf(1, "abc%n", &written), 3);
    EXPECT_EQ(written, 3);
}

TEST_F(LogWriterTest, EmptyFormatAndSingleLineFeedAddOneEmptyLine) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-zero-length"
    EXPECT_EQ(log.LogPrintf(1, ""), 0);
#pragma GCC diagnostic pop
    EXPECT_EQ(target.lines, (Lines{""}));
    // The result counts the line feed itself, yet the text after it is empty and adds no second
    // line.
    EXPECT_EQ(log.LogPrintf(1, "\n"), 1);
    EXPECT_EQ(target.lines, (Lines{"", ""}));
}

TEST_F(LogWriterTest, TextBeyond255CharactersIsCut) {
    const std::string longText(300, 'x');
    log.LogPrintf(1, "%s", longText.c_str());
    ASSERT_EQ(target.lines.size(), 1u);
    EXPECT_EQ(target.lines[0], std::string(255, 'x'));
    target.lines.clear();
    // Exactly 255 characters is the longest text that arrives whole.
    log.LogPrintf(1, "%s", std::string(255, 'y').c_str());
    EXPECT_EQ(target.lines, (Lines{std::string(255, 'y')}));
}

struct SplitRow {
    // Also becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    const char* text;
    Lines lines;
    friend std::ostream& operator<<(std::ostream& os, const SplitRow& row) {
        return os << row.name;
    }
};

class AddTextSplit : public ::testing::TestWithParam<SplitRow> {};

TEST_P(AddTextSplit, SplitsAtCrFirstThenLf) {
    RecordingLogTarget target;
    LogWriter log(target);
    // A copy, because the row's text is a literal and text.data() hands AddText a writable buffer.
    std::string text = GetParam().text;
    const int last = log.AddText(text.data());
    EXPECT_EQ(target.lines, GetParam().lines);
    // The result is the index of the last line added, so "a\r\nb" gives two lines and 1.
    EXPECT_EQ(last, static_cast<int>(target.lines.size()) - 1);
}

// The rows fit one rule: cut at the first CR in the remaining text, or at the first LF if it holds
// no CR, and swallow one CR or LF directly after the cut. In "a\r\r\rb" the second CR is swallowed
// and the third ends an empty line; in "a\nb\rc" the CR wins, so the LF stays inside the first
// line.
INSTANTIATE_TEST_SUITE_P(
    Texts, AddTextSplit,
    ::testing::Values(
        SplitRow{"OneLine", "abc", {"abc"}}, SplitRow{"Empty", "", {""}},
        SplitRow{"OnlyLf", "\n", {""}}, SplitRow{"OnlyCrLf", "\r\n", {""}},
        SplitRow{"CrLf", "a\r\nb", {"a", "b"}}, SplitRow{"CrLfCrLf", "a\r\n\r\nb", {"a", "", "b"}},
        SplitRow{"TrailingCrLf", "a\r\n", {"a"}}, SplitRow{"LfLf", "a\n\nb", {"a", "b"}},
        SplitRow{"LfBeforeCrStaysInLine", "a\nb\rc", {"a\nb", "c"}},
        SplitRow{"LfCr", "a\n\rb", {"a\n", "b"}}, SplitRow{"ThreeCrs", "a\r\r\rb", {"a", "", "b"}},
        SplitRow{"LoneCr", "a\rb", {"a", "b"}}, SplitRow{"LeadingLf", "\nb", {"", "b"}},
        SplitRow{"ErrorTextWithCrLf",
                 "socket() error = Permission denied\r\n",
                 {"socket() error = Permission denied"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogWriterTest, EachAcceptedLineWidensTheExtentAndTheLastIsSelected) {
    log.SetLevel(1, true);
    // 15 is the formatted length with the line break: 5 for "first", 2 for CR LF and 8 for "second
    // 2".
    EXPECT_EQ(log.LogPrintf(1, "first\r\nsecond %d", 2), 15);
    EXPECT_EQ(target.calls,
              (Lines{"add:first", "extent:first", "add:second 2", "extent:second 2", "select:1"}));
}

TEST_F(LogWriterTest, RefusedLineKeepsTheExtentAndSelectsTheNegativeResult) {
    log.SetLevel(1, true);
    // The target answers the add with -2 in place of an index, and that value is passed on to the
    // selection.
    target.refuseWith = -2;
    log.LogPrintf(1, "no room");
    EXPECT_EQ(target.calls, (Lines{"add:no room", "select:-2"}));
}

TEST_F(LogWriterTest, WithoutAutoSelectNothingIsSelected) {
    log.LogPrintf(1, "a\r\nb");
    EXPECT_TRUE(target.selections.empty());
    EXPECT_EQ(target.lines, (Lines{"a", "b"}));
}

TEST_F(LogWriterTest, NegativeLevelAddsSelectsThenTerminatesWithTheLevel) {
    log.SetLevel(1, true);
    log.LogPrintf(1, "before");
    log.LogPrintf(-1, "fatal %s", "end");
    EXPECT_EQ(target.calls, (Lines{"add:before", "extent:before", "select:0", "add:fatal end",
                                   "extent:fatal end", "select:1", "terminate:-1"}));
    // The recorded terminate call returns, so the test can go on and show that the level is passed
    // through, not a fixed -1.
    log.LogPrintf(-7, "x");
    EXPECT_EQ(target.terminations, (std::vector<int>{-1, -7}));
}

TEST_F(LogWriterTest, NonNegativeLevelsNeverTerminate) {
    // Threshold 0 lets level 0 through; at the starting threshold of 1 the note would be dropped
    // and prove nothing.
    log.SetLevel(0, true);
    log.LogPrintf(0, "note");
    log.LogPrintf(10, "loud");
    EXPECT_TRUE(target.terminations.empty());
}

TEST_F(LogWriterTest, LogDeviceTagsEveryLineAndCutsLikeLogPrintf) {
    log.SetLevel(1, true);
    EXPECT_EQ(log.LogDevice(1, 4, "dev\r\nice"), 8);
    EXPECT_EQ(target.lines, (Lines{"dev", "ice"}));
    EXPECT_EQ(target.tags, (std::vector<int>{4, 4}));
    // The tag belongs to one call: a later LogPrintf does not inherit the 4.
    log.LogPrintf(1, "error");
    EXPECT_EQ(target.tags.back(), LOG_NO_DEVICE);

    target.lines.clear();
    // The result is the length after the cut, not the 300 characters passed in.
    EXPECT_EQ(log.LogDevice(1, 5, std::string(300, 'd')), 255);
    EXPECT_EQ(target.lines, (Lines{std::string(255, 'd')}));
    EXPECT_EQ(log.LogDevice(0, 6, "hidden"), 0);
    EXPECT_EQ(target.lines.size(), 1u);
}

}  // namespace
}  // namespace quorvane
