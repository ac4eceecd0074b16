// SPDX-License-Identifier: MIT
#include "cli/BoardFormat.h"

#include <algorithm>

#include "cli/OptionValidators.h"
#include "core/formats/BoardExport.h"
#include "core/formats/BoardFields.h"
#include "core/wire/Ipv4.h"
#include "core/wire/TextField.h"

namespace quorvane::cli {

namespace {

// Columns on a terminal: UTF-8 continuation bytes take none.
std::size_t DisplayWidth(const std::string& utf8) {
    // Counts each code point as one column: "é" is the bytes C3 A9, and A9 & C0 is 80, so only the
    // first byte counts and the width is 1.
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

// Builds all cells first and lays them out afterwards, since a column's width is known only once
// every row is there. tcp, when given, needs an entry for each board, in the same order.
std::string FormatTable(const std::vector<BoardEntry>& boards, const std::vector<std::string>* tcp) {
    const bool marked = std::any_of(boards.begin(), boards.end(),
                                    [](const BoardEntry& b) { return !b.warnings.empty(); });
    using Row = std::vector<std::string>;
    Row headings;
    for (const BoardField* f : TableFields()) headings.emplace_back(f->heading);
    headings.emplace_back("Interface");
    if (tcp) headings.emplace_back("TCP");
    std::vector<Row> rows = {std::move(headings)};
    // The mark column exists only if some board has a warning. Each row then gets a first cell,
    // even an empty one, so that cells and headings stay in step.
    if (marked) rows.front().insert(rows.front().begin(), "");
    std::string footnotes;
    for (std::size_t b = 0; b < boards.size(); ++b) {
        const BoardEntry& board = boards[b];
        const BoardRecord& r = board.record;
        Row row;
        row.reserve(TableFields().size() + 2);
        for (const BoardField* f : TableFields()) row.push_back(TableCell(*f, r));
        row.push_back(InterfaceList(board));
        if (tcp) row.push_back((*tcp)[b]);
        if (marked) row.insert(row.begin(), board.warnings.empty() ? "" : WARNING_MARKER);
        rows.push_back(std::move(row));
        for (const auto& warning : board.warnings) {
            footnotes += std::string(WARNING_MARKER) + " " + FormatMac(6, r.mac) + " (from " +
                         AddressToText(board.sender) + "): " + EscapeUtf8ForDisplay(warning) + '\n';
        }
    }
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], DisplayWidth(row[c]));
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // Two spaces part the columns: in a column of width 9, a cell of width 4 is followed
            // by 9 - 4 + 2 = 7. The subtraction cannot wrap, as widths holds the largest width in
            // the column.
            if (c + 1 < row.size()) line += std::string(widths[c] - DisplayWidth(row[c]) + 2, ' ');
        }
        // The last column may be empty; no line ends in spaces.
        while (!line.empty() && line.back() == ' ') line.pop_back();
        text += line + '\n';
    }
    if (!footnotes.empty()) text += '\n' + footnotes;
    return text;
}

std::string FormatTable(const std::vector<BoardRecord>& records) {
    std::vector<BoardEntry> boards(records.size());
    // Only the record is filled in, so these tables have no warning marks and no footnotes.
    for (std::size_t i = 0; i < records.size(); ++i) boards[i].record = records[i];
    return FormatTable(boards);
}

// format is captured by reference and must live until the command line is parsed. The callback
// runs only when the option is given, so the caller has to start format at the value of
// choices.front(), which the help names as the default; choices must not be empty.
void AddFormatOption(CLI::App& command, OutputFormat& format, std::vector<std::string> choices) {
    std::string list;
    for (const auto& c : choices) list += (list.empty() ? "" : ", ") + c;
    command
        .add_option_function<std::string>(
            "--format",
            [&format](const std::string& name) {
                format = name == "json" ? OutputFormat::Json
                         : name == "csv" ? OutputFormat::Csv
                                         : OutputFormat::Table;
            },
            "Output format: " + list + " (default " + choices.front() + ")")
        ->type_name("FORMAT")
        ->check(OneOfValidator(choices, list));
}

void WriteBoards(std::ostream& out, OutputFormat format, const std::vector<BoardEntry>& boards) {
    switch (format) {
        case OutputFormat::Json:
            WriteJson(out, boards);
            return;
        case OutputFormat::Csv:
            WriteCsv(out, boards);
            return;
        case OutputFormat::Table:
            break;
    }
    // The table is built as one string before anything is written, while the other two formats
    // write to out themselves.
    out << FormatTable(boards);
}

}  // namespace quorvane::cli
