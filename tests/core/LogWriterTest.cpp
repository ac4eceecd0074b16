// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "Recorders.h"
#include "core/log/LogWriter.h"

namespace quorvane {
namespace {

using testing::RecordingLogSink;
using Lines = std::vector<std::string>;
using Boards = std::vector<std::optional<int>>;

class LogWriterTest : public ::testing::Test {
protected:
    RecordingLogSink sink;
    // Declared after sink because it is built from it; members are built in order of declaration
    // and destroyed in reverse, so the sink outlives the writer.
    LogWriter log{sink, sink.Terminations()};
};

TEST_F(LogWriterTest, StartsAtThresholdShown) { EXPECT_EQ(log.GetLevel(), LogLevel::Shown); }

TEST_F(LogWriterTest, SetLevelClampsAboveTenOnly) {
    struct Row {
        int level, stored;
    };
    // Only the upper end is limited: 25 is stored as 10, while -3 and even INT_MIN are stored
    // unchanged.
    const Row rows[] = {{25, 10}, {11, 10}, {10, 10},      {1, 1},
                        {0, 0},   {-3, -3}, {INT_MAX, 10}, {INT_MIN, INT_MIN}};
    for (const Row& row : rows) {
        log.SetLevel(LogLevel{row.level});
        EXPECT_EQ(log.GetLevel(), LogLevel{row.stored}) << "SetLevel(" << row.level << ")";
    }
}

// The comparison is unsigned: a negative level passes every threshold, a negative threshold
// stops every non-negative level.
TEST_F(LogWriterTest, LevelAgainstThresholdComparedUnsigned) {
    struct Row {
        int threshold, level;
        bool shown;
    };
    // As 32-bit unsigned values -1 is 4294967295, -3 is 4294967293 and -5 is 4294967291. So with
    // threshold -3 the levels -1 and -3 pass, but -5 and 10 do not.
    const Row rows[] = {{1, 0, false},   {1, 1, true},   {1, 9, true},   {10, 9, false},
                        {10, 10, true},  {10, -1, true}, {-3, 0, false}, {-3, 1, false},
                        {-3, 10, false}, {-3, -1, true}, {-3, -3, true}, {-3, -5, false}};
    for (const Row& row : rows) {
        // A fresh sink and writer for each row keep one row's lines out of the next row's count.
        RecordingLogSink t;
        LogWriter w(t, t.Terminations());
        w.SetLevel(LogLevel{row.threshold});
        const int length = w.LogPrintf(LogLevel{row.level}, "x%d", 5);
        EXPECT_EQ(t.lines.size(), row.shown ? 1u : 0u)
            << "threshold " << row.threshold << ", level " << row.level;
        // "x%d" with 5 gives the two characters x5; a dropped line returns 0.
        EXPECT_EQ(length, row.shown ? 2 : 0)
            << "threshold " << row.threshold << ", level " << row.level;
    }
}

TEST_F(LogWriterTest, DroppedLineIsNotFormatted) {
    int written = -1;
    // %n stores the number of characters formatted so far, so written changes only if the format
    // is actually processed.
    EXPECT_EQ(log.LogPrintf(LogLevel::Note, "abc%n", &written), 0);
    EXPECT_EQ(written, -1);
    EXPECT_TRUE(sink.calls.empty());
    // The same call at a level that passes does format, so the probe above can see the difference.
    EXPECT_EQ(log.LogPrintf(LogLevel::Shown, "abc%n", &written), 3);
    EXPECT_EQ(written, 3);
}

TEST_F(LogWriterTest, EmptyFormatAndSingleLineFeedAddOneEmptyLine) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-zero-length"
    // The return value 0 is the same as for a dropped line; only the recorded empty line tells the
    // two apart.
    EXPECT_EQ(log.LogPrintf(LogLevel::Shown, ""), 0);
#pragma GCC diagnostic pop
    EXPECT_EQ(sink.lines, (Lines{""}));
    // The return value counts the line feed itself, although the line that reaches the sink is
    // empty.
    EXPECT_EQ(log.LogPrintf(LogLevel::Shown, "\n"), 1);
    EXPECT_EQ(sink.lines, (Lines{"", ""}));
}

TEST_F(LogWriterTest, TextBeyond255CharactersIsCut) {
    const std::string longText(300, 'x');
    log.LogPrintf(LogLevel::Shown, "%s", longText.c_str());
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0], std::string(255, 'x'));
    sink.lines.clear();
    // The boundary case: exactly 255 characters pass whole, so the cut above starts at the 256th.
    log.LogPrintf(LogLevel::Shown, "%s", std::string(255, 'y').c_str());
    EXPECT_EQ(sink.lines, (Lines{std::string(255, 'y')}));
}

struct SplitRow {
    const char* name;
    const char* text;
    Lines lines;
    // Lets GoogleTest print a row by its name in failure messages instead of dumping the object's
    // bytes.
    friend std::ostream& operator<<(std::ostream& os, const SplitRow& row) {
        return os << row.name;
    }
};

class AddTextSplit : public ::testing::TestWithParam<SplitRow> {};

// A CR is looked for before an LF, so an LF ahead of a later CR stays inside its line: a\nb\rc
// gives a\nb and c. Two adjacent breaks can act as one: a\n\nb gives two lines, and three CRs in a
// row give one empty line between a and b, not two. A break at the very end adds no further line.
TEST_P(AddTextSplit, SplitsAtCrFirstThenLf) {
    RecordingLogSink sink;
    LogWriter log(sink);
    // AddText gets a pointer to writable characters, so each run works on its own copy and the
    // shared parameter stays as it was.
    std::string text = GetParam().text;
    const int last = log.AddText(text.data());
    EXPECT_EQ(sink.lines, GetParam().lines);
    // The result is the zero-based index of the last line added: three lines give 2.
    EXPECT_EQ(last, static_cast<int>(sink.lines.size()) - 1);
}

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

TEST_F(LogWriterTest, EachLineOfAnEntryReachesTheSinkWithTheEntrysLevelAndNoBoard) {
    // The length is that of the whole formatted entry, break characters included: 5 for the first
    // line, 2 for CR and LF, 8 for the second make 15.
    EXPECT_EQ(log.LogPrintf(LogLevel{3}, "first\r\nsecond %d", 2), 15);
    EXPECT_EQ(sink.calls, (Lines{"add:first", "add:second 2"}));
    EXPECT_EQ(sink.levels, (std::vector<LogLevel>{LogLevel{3}, LogLevel{3}}));
    EXPECT_EQ(sink.boards, (Boards{std::nullopt, std::nullopt}));
}

TEST_F(LogWriterTest, RefusedLineStillCountsAsWrittenAndAddTextGivesTheRefusal) {
    // From here on the sink answers each added line with -2 and does not store it in lines, though
    // calls still records the attempt.
    sink.refuseWith = -2;
    // LogPrintf reports the formatted length, 7, and hides the refusal; AddText below passes the
    // sink's answer on.
    EXPECT_EQ(log.LogPrintf(LogLevel::Shown, "no room"), 7);
    EXPECT_EQ(sink.calls, (Lines{"add:no room"}));
    std::string text = "a\r\nb";
    EXPECT_EQ(log.AddText(text.data()), -2);
    EXPECT_TRUE(sink.lines.empty());
}

TEST_F(LogWriterTest, NegativeLevelAddsTheLineThenAsksToTerminateWithTheLevel) {
    log.LogPrintf(LogLevel::Shown, "before");
    log.LogPrintf(LogLevel::Terminate, "fatal %s", "end");
    // The line must come before the request to terminate, or the reason for ending might not be
    // recorded.
    EXPECT_EQ(sink.calls, (Lines{"add:before", "add:fatal end", "terminate:-1"}));
    EXPECT_EQ(sink.levels.back(), LogLevel::Terminate);
    // Log follows the same path as LogPrintf, and the handler receives the level itself, here -7.
    log.Log(LogLevel{-7}, "x");
    EXPECT_EQ(sink.terminations, (std::vector<int>{-1, -7}));
}

TEST_F(LogWriterTest, WithoutAHandlerANegativeLevelIsOnlyWritten) {
    // Built without a termination handler: the negative level still passes the threshold, but no
    // terminate call follows.
    LogWriter bare(sink);
    EXPECT_EQ(bare.LogPrintf(LogLevel::Terminate, "fatal"), 5);
    EXPECT_EQ(sink.calls, (Lines{"add:fatal"}));
}

TEST_F(LogWriterTest, NonNegativeLevelsNeverTerminate) {
    // Lowers the threshold so that the Note line is written; otherwise it would be dropped and
    // prove nothing about termination.
    log.SetLevel(LogLevel::Note);
    log.LogPrintf(LogLevel::Note, "note");
    log.LogPrintf(LogLevel{10}, "loud");
    EXPECT_EQ(sink.lines, (Lines{"note", "loud"}));
    EXPECT_TRUE(sink.terminations.empty());
}

TEST_F(LogWriterTest, LogTagsEveryLineWithItsBoardAndCutsLikeLogPrintf) {
    EXPECT_EQ(log.Log(LogLevel::Shown, "dev\r\nice", 4), 8);
    EXPECT_EQ(sink.lines, (Lines{"dev", "ice"}));
    // One entry split into two lines gives two tags, both with board 4.
    EXPECT_EQ(sink.boards, (Boards{4, 4}));
    log.LogPrintf(LogLevel::Shown, "error");
    // The board belongs to a single call: the next entry without one is not tagged with 4.
    EXPECT_EQ(sink.boards.back(), std::nullopt);
    log.Log(LogLevel::Shown, "error too");
    EXPECT_EQ(sink.boards.back(), std::nullopt);

    sink.lines.clear();
    // Returns the length after the cut, 255, not the 300 characters passed in.
    EXPECT_EQ(log.Log(LogLevel::Shown, std::string(300, 'd'), 5), 255);
    EXPECT_EQ(sink.lines, (Lines{std::string(255, 'd')}));
    // A dropped entry returns 0 and leaves the one line from the call above as the only one.
    EXPECT_EQ(log.Log(LogLevel::Note, "hidden", 6), 0);
    EXPECT_EQ(sink.lines.size(), 1u);
}

}  // namespace
}  // namespace quorvane
