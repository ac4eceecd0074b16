// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <istream>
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
// closing quote or a quote never closed stops the reading with an error, and so does a cell
// longer than MAX_CELL bytes or a record of more than MAX_CELLS cells: what a reader holds at a
// time is bounded, whatever the file.
//
// Records are read one at a time from a stream, so that a file is never held whole.
class CsvReader {
public:
    static constexpr std::size_t MAX_CELL = 4096;
    static constexpr std::size_t MAX_CELLS = 256;

    explicit CsvReader(std::istream& in) : m_in(in) {}

    // The next record; nothing at the end of the text or at an error (Error then says which).
    std::optional<CsvRecord> Next();
    const std::optional<CsvError>& Error() const { return m_error; }

private:
    int Peek(std::size_t ahead = 0);
    int Take();
    bool AtLineEnd();  // LF, or CR LF
    void TakeLineEnd();
    bool ReadCell(std::string& cell, std::size_t column);
    bool Fail(std::size_t line, std::size_t column, std::string text);

    std::istream& m_in;
    std::string m_ahead;  // bytes peeked and not yet taken
    std::size_t m_line = 1;
    bool m_started = false;
    std::optional<CsvError> m_error;
};

// Every record of a text, read with CsvReader.
CsvReadResult ReadCsv(std::string_view text);

}  // namespace quorvane
