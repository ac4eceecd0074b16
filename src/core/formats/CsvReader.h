// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// One record of a CSV text: its cells, unquoted, and the line it starts on (from 1).
struct CsvRecord {
    std::size_t line = 0;
    std::vector<std::string> cells;
};

// Why a text is not CSV, and where.
struct CsvError {
    std::size_t line = 0;
    std::size_t column = 0;  // the cell, from 1
    std::string text;
};

struct CsvReadResult {
    std::vector<CsvRecord> records;
    std::optional<CsvError> error;  // set when reading stopped there
};

// RFC 4180 as spreadsheets write it: cells split at commas, records at LF or CRLF, a quoted cell
// may hold commas, line breaks and doubled quotes. A UTF-8 byte-order mark at the start and
// lines without a single character are skipped. A quote inside an unquoted cell, text after a
// closing quote or a quote never closed stops the reading with an error.
CsvReadResult ReadCsv(std::string_view text);

}  // namespace quorvane
