// SPDX-License-Identifier: MIT
#include "core/formats/CsvReader.h"

#include <sstream>

namespace quorvane {

// Reads CSV one record at a time. Next skips empty lines and has ReadCell consume one cell after
// another; ReadCell stops in front of the comma, line end or end of text, and Next decides from
// that whether the row goes on. Both see the stream only through Peek and Take, which share the
// look-ahead buffer. Fail stores the error that ends all further reading.
int CsvReader::Peek(std::size_t ahead) {
    while (m_ahead.size() <= ahead) {
        const int c = m_in.get();
        if (c == std::char_traits<char>::eof()) return c;
        m_ahead += static_cast<char>(c);
    }
    // The cast keeps bytes from 0x80 up positive, so that 0xFF is not mistaken for the end marker
    // and the byte-order mark compares correctly.
    return static_cast<unsigned char>(m_ahead[ahead]);
}

int CsvReader::Take() {
    const int c = Peek();
    if (!m_ahead.empty()) m_ahead.erase(0, 1);
    return c;
}

bool CsvReader::AtLineEnd() { return Peek() == '\n' || (Peek() == '\r' && Peek(1) == '\n'); }

void CsvReader::TakeLineEnd() {
    // Call only when AtLineEnd holds: a CR taken here is then known to have its LF behind it.
    if (Take() == '\r') Take();
    ++m_line;
}

bool CsvReader::Fail(std::size_t line, std::size_t column, std::string text) {
    m_error = CsvError{line, column, std::move(text)};
    return false;
}

bool CsvReader::ReadCell(std::string& cell, std::size_t column) {
    constexpr int END = std::char_traits<char>::eof();
    const auto tooLong = [&] {
        return Fail(m_line, column, "a cell longer than " + std::to_string(MAX_CELL) + " bytes");
    };
    if (Peek() != '"') {
        while (Peek() != END && Peek() != ',' && !AtLineEnd()) {
            if (Peek() == '"') {
                return Fail(m_line, column, "a quote inside a cell that does not start with one");
            }
            // Tested before the append, so a cell of exactly MAX_CELL bytes still passes.
            if (cell.size() == MAX_CELL) return tooLong();
            cell += static_cast<char>(Take());
        }
        return true;
    }
    // Kept because m_line moves on inside a quoted cell; an unclosed quote is reported where the
    // cell began.
    const std::size_t cellLine = m_line;
    Take();
    for (;;) {
        const int c = Take();
        if (c == END) return Fail(cellLine, column, "a quoted cell is never closed");
        if (c == '"') {
            // A second quote directly after the first stands for one quote in the cell: "a""b"
            // reads as a"b. Anything else means the cell has closed.
            if (Peek() != '"') break;
            Take();
        } else if (c == '\n') {
            ++m_line;
        }
        if (cell.size() == MAX_CELL) return tooLong();
        cell += static_cast<char>(c);
    }
    if (Peek() != END && Peek() != ',' && !AtLineEnd()) {
        return Fail(m_line, column, "text after the closing quote of a cell");
    }
    return true;
}

std::optional<CsvRecord> CsvReader::Next() {
    constexpr int END = std::char_traits<char>::eof();
    // An error is final: the stream stands in the middle of a row, so going on would yield a false
    // record.
    if (m_error) return std::nullopt;
    if (!m_started) {
        m_started = true;
        if (Peek() == 0xEF && Peek(1) == 0xBB && Peek(2) == 0xBF) m_ahead.erase(0, 3);
    }
    // An empty line is no record: spreadsheets leave them at the end.
    while (AtLineEnd()) TakeLineEnd();
    if (Peek() == END) return std::nullopt;
    CsvRecord record;
    record.line = m_line;
    for (;;) {
        const std::size_t column = record.cells.size() + 1;
        if (column > MAX_CELLS) {
            Fail(m_line, column, "a row of more than " + std::to_string(MAX_CELLS) + " cells");
            return std::nullopt;
        }
        std::string cell;
        if (!ReadCell(cell, column)) return std::nullopt;
        record.cells.push_back(std::move(cell));
        // A comma leads to another cell even when nothing follows it, so "a," gives two cells, the
        // second empty.
        if (Peek() != ',') break;
        Take();
    }
    // The last row may end without a line break.
    if (Peek() != END) TakeLineEnd();
    return record;
}

CsvReadResult ReadCsv(std::string_view text) {
    std::istringstream in{std::string(text)};
    CsvReader reader(in);
    CsvReadResult result;
    while (std::optional<CsvRecord> record = reader.Next()) result.records.push_back(*record);
    // Records completed before an error stay in the result beside it.
    result.error = reader.Error();
    return result;
}

}  // namespace quorvane
