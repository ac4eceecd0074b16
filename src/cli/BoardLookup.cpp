// SPDX-License-Identifier: MIT
#include "cli/BoardLookup.h"

#include <algorithm>

#include "core/wire/Ipv4.h"
#include "core/wire/TextField.h"

namespace quorvane::cli {

namespace {

// Labels are padded to 28 characters so that the first board's values start at one offset; a
// longer label is kept whole and pushes its own row to the right.
constexpr std::size_t LABEL_WIDTH = 28;

std::string Padded(const std::string& text, std::size_t width) {
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

}  // namespace

// Rows are matched by index: the labels come from the first board, and the other boards are read
// at the same index, so InformationRows must give each board the same rows in the same order.
std::string FormatSideBySide(const std::vector<const BoardEntry*>& boards) {
    std::vector<std::vector<std::pair<std::string, std::string>>> columns;
    std::vector<std::size_t> widths;
    for (const BoardEntry* board : boards) {
        columns.push_back(InformationRows(*board));
        std::size_t width = 0;
        for (const auto& row : columns.back()) width = std::max(width, row.second.size());
        // Two spaces part a column from the next: values of 9 and 12 characters give a width of
        // 14.
        widths.push_back(width + 2);
    }
    std::string text;
    if (columns.empty()) return text;
    for (std::size_t row = 0; row < columns.front().size(); ++row) {
        std::string line = Padded(columns.front()[row].first, LABEL_WIDTH);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            line += c + 1 < columns.size() ? Padded(columns[c][row].second, widths[c])
                                           : columns[c][row].second;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        text += line + '\n';
    }
    return text;
}

}  // namespace quorvane::cli
