// SPDX-License-Identifier: MIT
#include "core/formats/BoardExport.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string_view>

#include "core/formats/BoardFields.h"
#include "core/formats/BoardJson.h"
#include "core/formats/JsonText.h"
#include "core/wire/Ipv4.h"
#include "core/wire/TextField.h"

namespace quorvane {

namespace {

// A text as the table shows it: the JSON form's ISO-8859-1 characters escaped for display.
std::string CsvText(const std::string& utf8) {
    std::string latin1;
    if (!Utf8ToLatin1(utf8, latin1)) return EscapeForDisplay(utf8);
    return EscapeForDisplay(latin1);
}

std::string CsvRow(const std::vector<std::string>& cells) {
    std::string row;
    for (std::size_t i = 0; i < cells.size(); ++i) row += (i ? "," : "") + cells[i];
    return row + "\r\n";
}

// The CSV header of a scan's boards.
const std::vector<std::string>& ScanColumnNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n = RecordFieldNames();
        n.emplace_back(INTERFACES_KEY);
        n.emplace_back(WARNINGS_KEY);
        return n;
    }();
    return names;
}

// One board as an object of the board fields' keys (and, for a scan's board, its interfaces
// and warnings), laid out as JSON's writer lays it out with an indent of 2, every line indented
// by indent: the same bytes, written without building the object first.
void AppendBoardJson(std::string& out, const BoardRecord& r, const BoardEntry* board,
                     std::size_t indent) {
    const std::size_t inner = indent + 2;
    out.append(indent, ' ');
    out += '{';
    const char* separator = "\n";
    for (const BoardField& f : BoardFields()) {
        out += separator;
        separator = ",\n";
        AppendJsonKey(out, inner, f.key);
        f.appendJson(out, r, inner);
    }
    if (board) {
        out += ",\n";
        AppendJsonKey(out, inner, INTERFACES_KEY);
        AppendJsonTextList(out, inner, board->interfaces);
        out += ",\n";
        AppendJsonKey(out, inner, WARNINGS_KEY);
        AppendJsonTextList(out, inner, board->warnings);
    }
    out += '\n';
    out.append(indent, ' ');
    out += '}';
}

// Interface names are whatever bytes the system holds; one that is not UTF-8 is written as the
// table writes a board's text, so that the document stays valid JSON.
std::vector<std::string> Utf8Texts(const std::vector<std::string>& texts) {
    std::vector<std::string> shown = texts;
    for (std::string& text : shown) {
        if (!IsUtf8(text)) text = EscapeForDisplay(text);
    }
    return shown;
}

// A board whose interface names or warnings are not UTF-8 (a name the system allows) takes the
// slow path through the JSON library with those texts escaped.
bool AllUtf8(const BoardEntry& board) {
    const auto utf8 = [](const std::string& text) { return IsUtf8(text); };
    return std::all_of(board.interfaces.begin(), board.interfaces.end(), utf8) &&
           std::all_of(board.warnings.begin(), board.warnings.end(), utf8);
}

// Output goes to the stream in pieces of about this size: a few boards each, so that a large
// scan's document costs a write per piece rather than one per stdio buffer.
constexpr std::size_t WRITE_PIECE = 64 * 1024;

void WritePiece(std::ostream& out, std::string& text) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    text.clear();
}

// {"devices": [...]} of count devices, device i appended by append(text, i), written to out
// a few boards at a time; stops once the stream fails.
template <class Append>
void WriteDocument(std::ostream& out, std::size_t count, Append append) {
    std::string text = "{\n  \"devices\": [";
    for (std::size_t i = 0; i < count && out; ++i) {
        text += i ? ",\n" : "\n";
        append(text, i);
        if (text.size() >= WRITE_PIECE) WritePiece(out, text);
    }
    text += count == 0 ? "]\n}\n" : "\n  ]\n}\n";
    WritePiece(out, text);
}

// A cell as RFC 4180 writes it: quoted, its quotes doubled, when it holds a comma, a quote or a
// line break.
void AppendCsvField(std::string& out, std::string_view value) {
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += value;
        return;
    }
    out += '"';
    for (const char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void AppendCsvTextList(std::string& out, const std::vector<std::string>& items) {
    std::string joined;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) joined += ';';
        joined += CsvText(items[i]);
    }
    AppendCsvField(out, joined);
}

// One board's row of the CSV form, line end included: the board fields' columns and, for a
// scan's board, its interfaces and warnings. cell is room for a text before it is quoted, kept
// from row to row.
void AppendBoardCsv(std::string& out, const BoardRecord& r, const BoardEntry* board,
                    std::string& cell) {
    const char* separator = "";
    for (const BoardField& f : BoardFields()) {
        out += separator;
        separator = ",";
        if (f.kind == BoardFieldKind::Text) {
            // Only a board's texts can hold a comma, a quote or a line break.
            cell.clear();
            f.appendText(cell, r);
            AppendCsvField(out, cell);
        } else {
            f.appendText(out, r);
        }
    }
    if (board) {
        out += ',';
        AppendCsvTextList(out, board->interfaces);
        out += ',';
        AppendCsvTextList(out, board->warnings);
    }
    out += "\r\n";
}

}  // namespace

std::string FormatJson(const std::vector<BoardRecord>& devices) {
    std::ostringstream out;
    WriteDocument(out, devices.size(), [&devices](std::string& text, std::size_t i) {
        AppendBoardJson(text, devices[i], nullptr, 4);
    });
    return out.str();
}

std::string FormatCsv(const std::vector<BoardRecord>& devices) {
    std::string text = CsvRow(RecordFieldNames());
    std::string cell;
    for (const auto& r : devices) AppendBoardCsv(text, r, nullptr, cell);
    return text;
}

nlohmann::ordered_json BoardToJson(const BoardEntry& board) {
    nlohmann::ordered_json j = RecordToJson(board.record);
    j[std::string(INTERFACES_KEY)] = Utf8Texts(board.interfaces);
    j[std::string(WARNINGS_KEY)] = Utf8Texts(board.warnings);
    return j;
}

void WriteJson(std::ostream& out, const std::vector<BoardEntry>& boards) {
    WriteDocument(out, boards.size(), [&boards](std::string& text, std::size_t i) {
        if (AllUtf8(boards[i])) {
            AppendBoardJson(text, boards[i].record, &boards[i], 4);
        } else {
            text += IndentedJson(BoardToJson(boards[i]).dump(2), 4);
        }
    });
}

void WriteCsv(std::ostream& out, const std::vector<BoardEntry>& boards) {
    std::string text = CsvRow(ScanColumnNames());
    std::string cell;
    for (std::size_t i = 0; i < boards.size() && out; ++i) {
        AppendBoardCsv(text, boards[i].record, &boards[i], cell);
        if (text.size() >= WRITE_PIECE) WritePiece(out, text);
    }
    WritePiece(out, text);
}

std::string FormatExport(ExportFormat format, const std::vector<BoardRecord>& devices) {
    return format == ExportFormat::Csv ? FormatCsv(devices) : FormatJson(devices);
}

}  // namespace quorvane
