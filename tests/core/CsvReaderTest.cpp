// SPDX-License-Identifier: MIT
#include "core/formats/CsvReader.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using Cells = std::vector<std::string>;

// Feeds CSV text to ReadCsv through two tables, one of texts it must read and one of texts it must
// refuse. A readable text is compared record by record, cells and starting line both; a refused
// one by the line, the column and a phrase of its message. Lines count from 1 and are those of the
// text, not of the records.
struct Readable {
    const char* name;
    std::string text;
    std::vector<CsvRecord> records;
};
void PrintTo(const Readable& c, std::ostream* os) { *os << c.name; }

class CsvReads : public ::testing::TestWithParam<Readable> {};

TEST_P(CsvReads, RecordsWithTheLineEachStartsOn) {
    const CsvReadResult read = ReadCsv(GetParam().text);
    ASSERT_FALSE(read.error) << read.error->text;
    // Stops here on a mismatch, as the loop indexes both lists by the same number.
    ASSERT_EQ(read.records.size(), GetParam().records.size());
    for (std::size_t i = 0; i < read.records.size(); ++i) {
        EXPECT_EQ(read.records[i].line, GetParam().records[i].line) << "record " << i;
        EXPECT_EQ(read.records[i].cells, GetParam().records[i].cells) << "record " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CsvReads,
    ::testing::Values(
        Readable{"CrLfAndLf", "a,b\r\n1,2\n3,4", {{1, {"a", "b"}}, {2, {"1", "2"}}, {3, {"3", "4"}}}},
        Readable{"EmptyCellsKept", "a,,c\n,,\n", {{1, {"a", "", "c"}}, {2, {"", "", ""}}}},
        Readable{"QuotedCommaQuoteAndBreak",
                 "name\n\"Hall \"\"B\"\", rack\"\n\"two\r\nlines\",x\nlast\n",
                 {{1, {"name"}}, {2, {"Hall \"B\", rack"}}, {3, {"two\r\nlines", "x"}}, {5, {"last"}}}},
        Readable{"BlankLinesSkippedButCounted", "a\n\n\r\nb\n", {{1, {"a"}}, {4, {"b"}}}},
        Readable{"ByteOrderMarkDropped", "\xEF\xBB\xBFmac,ip\n", {{1, {"mac", "ip"}}}},
        Readable{"EmptyQuotedCell", "\"\",x", {{1, {"", "x"}}}},
        Readable{"NothingAtAll", "", {}}),
    [](const auto& info) { return info.param.name; });

struct Unreadable {
    const char* name;
    std::string text;
    std::size_t line;
    std::size_t column;
    const char* mentions;
};
void PrintTo(const Unreadable& c, std::ostream* os) { *os << c.name; }

class CsvRefuses : public ::testing::TestWithParam<Unreadable> {};

TEST_P(CsvRefuses, NamingWhere) {
    const CsvReadResult read = ReadCsv(GetParam().text);
    ASSERT_TRUE(read.error);
    EXPECT_EQ(read.error->line, GetParam().line);
    EXPECT_EQ(read.error->column, GetParam().column);
    // Looks for a phrase only, so the rest of the message can be reworded.
    EXPECT_NE(read.error->text.find(GetParam().mentions), std::string::npos) << read.error->text;
}

// The column counts cells, not characters: in "x"y the stray y is the fourth character but is
// reported in column 1. An unclosed quote is reported where it opened, not at the end of the text.
INSTANTIATE_TEST_SUITE_P(
    Table, CsvRefuses,
    ::testing::Values(
        Unreadable{"QuoteNeverClosed", "a,b\n1,\"open\n2,3\n", 2, 2, "never closed"},
        Unreadable{"TextAfterClosingQuote", "a\n\"x\"y\n", 2, 1, "after the closing quote"},
        Unreadable{"QuoteInsideUnquotedCell", "a,b\nx,5\"\n", 2, 2, "does not start with one"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quorvane
