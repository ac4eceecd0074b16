// SPDX-License-Identifier: MIT
#include "protocol/DeviceExport.h"

#include "protocol/DeviceJson.h"
#include "protocol/TextField.h"

namespace quorvane {

namespace {

// Writes board lists as JSON or CSV, both built from the same JSON object per device, so the two
// forms share their keys. For CSV a value goes through CsvValue, which escapes texts for display,
// then CsvField, which quotes where needed, then CsvRow, which joins the cells. The Format
// functions return a whole text for plain packets; the Write functions stream BoardEntry lists,
// whose objects carry interfaces and warnings as well.
std::string CsvField(const std::string& value) {
    if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
    std::string quoted = "\"";
    for (char c : value) {
        // An inner quote is doubled, so 5" pipe becomes "5"" pipe" with its outer quotes.
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// A text as the table shows it: the JSON form's ISO-8859-1 characters escaped for display.
std::string CsvText(const std::string& utf8) {
    std::string latin1;
    // A text with no ISO-8859-1 form is escaped from its UTF-8 bytes instead, so it still gets a
    // cell.
    if (!Utf8ToLatin1(utf8, latin1)) return EscapeForDisplay(utf8);
    return EscapeForDisplay(latin1);
}

std::string CsvValue(const nlohmann::ordered_json& v) {
    if (v.is_null()) return {};
    if (v.is_string()) return CsvText(v.get<std::string>());
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    if (v.is_array()) {
        std::string s;
        bool first = true;
        for (const auto& item : v) {
            // The semicolon is not among the characters CsvField quotes for, so "On;Off;On;Off"
            // stays a bare cell.
            if (!first) s += ';';
            first = false;
            s += item.is_boolean() ? std::string(SwitchText(item.get<bool>()))
                                   : CsvText(item.get<std::string>());
        }
        return s;
    }
    return v.dump();
}

std::string CsvRow(const std::vector<std::string>& cells) {
    std::string row;
    for (std::size_t i = 0; i < cells.size(); ++i) row += (i ? "," : "") + cells[i];
    return row + "\r\n";
}

std::string CsvRow(const nlohmann::ordered_json& device, const std::vector<std::string>& names) {
    std::vector<std::string> cells;
    // at throws for a missing key, so every listed name must be a key of the object; the columns
    // follow the order of names, not that of the object.
    for (const auto& name : names) cells.push_back(CsvField(CsvValue(device.at(name))));
    return CsvRow(cells);
}

const std::vector<std::string>& BoardFieldNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n = DeviceFieldNames();
        // These two names must match the keys BoardToJson adds.
        n.push_back("interfaces");
        n.push_back("warnings");
        return n;
    }();
    return names;
}

// Each line of an object's dump, indented to sit inside the document's list.
std::string Indented(const std::string& text, std::size_t by) {
    const std::string pad(by, ' ');
    std::string out = pad;
    for (char c : text) {
        out += c;
        if (c == '\n') out += pad;
    }
    return out;
}

}  // namespace

std::string FormatJson(const std::vector<EnetPacket>& devices) {
    return DevicesToJson(devices).dump(2) + '\n';
}

std::string FormatCsv(const std::vector<EnetPacket>& devices) {
    std::string text = CsvRow(DeviceFieldNames());
    for (const auto& r : devices) text += CsvRow(DeviceToJson(r), DeviceFieldNames());
    return text;
}

nlohmann::ordered_json BoardToJson(const BoardEntry& board) {
    nlohmann::ordered_json j = DeviceToJson(board.record);
    j["interfaces"] = board.interfaces;
    j["warnings"] = board.warnings;
    return j;
}

void WriteJson(std::ostream& out, const std::vector<BoardEntry>& boards) {
    out << "{\n  \"devices\": [";
    // Boards are converted one at a time, so only one object's text is held in memory, and a
    // failed stream ends the loop early.
    for (std::size_t i = 0; i < boards.size() && out; ++i) {
        out << (i ? ",\n" : "\n") << Indented(BoardToJson(boards[i]).dump(2), 4);
    }
    out << (boards.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

void WriteCsv(std::ostream& out, const std::vector<BoardEntry>& boards) {
    out << CsvRow(BoardFieldNames());
    for (std::size_t i = 0; i < boards.size() && out; ++i) {
        out << CsvRow(BoardToJson(boards[i]), BoardFieldNames());
    }
}

std::string FormatExport(ExportFormat format, const std::vector<EnetPacket>& devices) {
    return format == ExportFormat::Csv ? FormatCsv(devices) : FormatJson(devices);
}

}  // namespace quorvane
