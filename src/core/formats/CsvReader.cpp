// SPDX-License-Identifier: MIT
#include "core/formats/CsvReader.h"

namespace quorvane {

CsvReadResult ReadCsv(std::string_view text) {
    constexpr std::string_view BOM = "\xEF\xBB\xBF";
    if (text.substr(0, BOM.size()) == BOM) text.remove_prefix(BOM.size());

    CsvReadResult result;
    std::size_t line = 1;
    std::size_t i = 0;
    while (i < text.size()) {
        // An empty line is no record: spreadsheets leave them at the end.
        if (text[i] == '\n' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            i += text[i] == '\r' ? 2 : 1;
            ++line;
            continue;
        }
        CsvRecord record;
        record.line = line;
        for (;;) {
            std::string cell;
            const std::size_t cellLine = line;
            const std::size_t column = record.cells.size() + 1;
            if (i < text.size() && text[i] == '"') {
                ++i;
                bool closed = false;
                while (i < text.size()) {
                    const char c = text[i++];
                    if (c == '"') {
                        if (i < text.size() && text[i] == '"') {
                            cell += '"';
                            ++i;
                            continue;
                        }
                        closed = true;
                        break;
                    }
                    if (c == '\n') ++line;
                    cell += c;
                }
                if (!closed) {
                    result.error = CsvError{cellLine, column, "a quoted cell is never closed"};
                    return result;
                }
                if (i < text.size() && text[i] != ',' && text[i] != '\n' &&
                    !(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
                    result.error = CsvError{line, column, "text after the closing quote of a cell"};
                    return result;
                }
            } else {
                while (i < text.size() && text[i] != ',' && text[i] != '\n' &&
                       !(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
                    if (text[i] == '"') {
                        result.error = CsvError{line, column,
                                                "a quote inside a cell that does not start with one"};
                        return result;
                    }
                    cell += text[i++];
                }
            }
            record.cells.push_back(std::move(cell));
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            break;
        }
        if (i < text.size()) {
            i += text[i] == '\r' ? 2 : 1;
            ++line;
        }
        result.records.push_back(std::move(record));
    }
    return result;
}

}  // namespace quorvane
