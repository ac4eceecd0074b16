// SPDX-License-Identifier: MIT
#include "core/formats/BoardExport.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string_view>

#include "core/formats/BoardJson.h"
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

const std::vector<std::string>& BoardFieldNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n = RecordFieldNames();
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

// Whether text is UTF-8 as JSON's writer accepts it: no overlong form, no surrogate, nothing
// past U+10FFFF.
bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
        }
        i += length;
    }
    return true;
}

// The escape JSON's writer uses for a byte that needs one (see NeedsJsonEscape).
void AppendJsonEscaped(std::string& out, unsigned char c) {
    static constexpr char HEX[] = "0123456789abcdef";
    const char* named = c == '"'    ? "\\\""
                        : c == '\\' ? "\\\\"
                        : c == '\b' ? "\\b"
                        : c == '\f' ? "\\f"
                        : c == '\n' ? "\\n"
                        : c == '\r' ? "\\r"
                        : c == '\t' ? "\\t"
                                    : nullptr;
    if (named) {
        out += named;
        return;
    }
    out += "\\u00";
    out += HEX[c >> 4];
    out += HEX[c & 0x0F];
}

bool NeedsJsonEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// A UTF-8 text as a JSON string, quotes included.
void AppendJsonString(std::string& out, std::string_view utf8) {
    out += '"';
    std::size_t plain = 0;  // the start of the run of bytes written as they are
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (!NeedsJsonEscape(c)) continue;
        out.append(utf8, plain, i - plain);
        AppendJsonEscaped(out, c);
        plain = i + 1;
    }
    out.append(utf8, plain);
    out += '"';
}

// A fixed-width ISO-8859-1 field (up to its first NUL) as a JSON string of its characters.
void AppendJsonField(std::string& out, const char* field, std::size_t width) {
    out += '"';
    for (std::size_t i = 0; i < width && field[i] != '\0'; ++i) {
        const auto c = static_cast<unsigned char>(field[i]);
        if (NeedsJsonEscape(c)) {
            AppendJsonEscaped(out, c);
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out += '"';
}

// The key of one member on a line of its own: indent, "key": .
void AppendKey(std::string& out, std::size_t indent, std::string_view key) {
    // One growth of the buffer for the four pieces: every board writes seventeen keys.
    const std::size_t at = out.size();
    out.resize(at + indent + key.size() + 4);
    char* p = out.data() + at;
    std::memset(p, ' ', indent);
    p += indent;
    *p++ = '"';
    std::memcpy(p, key.data(), key.size());
    std::memcpy(p + key.size(), "\": ", 3);
}

void AppendTextList(std::string& out, std::size_t indent, const std::vector<std::string>& items) {
    if (items.empty()) {
        out += "[]";
        return;
    }
    out += "[\n";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ",\n";
        out.append(indent + 2, ' ');
        AppendJsonString(out, items[i]);
    }
    out += '\n';
    out.append(indent, ' ');
    out += ']';
}

// One device as an object of RecordToJson's keys (and, for a scan's board, its interfaces and
// warnings), laid out as JSON's writer lays it out with an indent of 2, every line indented by
// indent: the same bytes, written without building the object first.
void AppendBoardJson(std::string& out, const BoardRecord& r, const BoardEntry* board,
                      std::size_t indent) {
    const std::size_t inner = indent + 2;
    out.append(indent, ' ');
    out += "{\n";
    // A MAC's and an address's characters never need an escape.
    AppendKey(out, inner, "mac");
    out += '"';
    AppendMac(out, 6, r.mac);
    out += '"';
    out += ",\n";
    AppendKey(out, inner, "device_type");
    out += std::to_string(std::uint32_t{r.deviceType});
    out += ",\n";
    AppendKey(out, inner, "label");
    AppendJsonString(out, DeviceTypeName(r.deviceType));
    out += ",\n";
    AppendKey(out, inner, "serial_number");
    AppendJsonField(out, r.serialNumber, ENET_SERIAL_LEN);
    out += ",\n";
    AppendKey(out, inner, "device_name");
    AppendJsonField(out, r.deviceName, ENET_NAME_LEN);
    out += ",\n";
    AppendKey(out, inner, "ip_address");
    out += '"';
    AppendAddress(out, r.ipAddress);
    out += '"';
    out += ",\n";
    AppendKey(out, inner, "subnet_mask");
    out += '"';
    AppendAddress(out, r.subnetMask);
    out += '"';
    out += ",\n";
    AppendKey(out, inner, "gateway");
    out += '"';
    AppendAddress(out, r.gateway);
    out += '"';
    out += ",\n";
    AppendKey(out, inner, "dhcp");
    out += r.dhcp != 0 ? "true" : "false";
    out += ",\n";
    AppendKey(out, inner, "firmware_version");
    AppendJsonField(out, r.firmwareVersion, ENET_FW_VERSION_LEN);
    out += ",\n";
    AppendKey(out, inner, "firmware_date");
    AppendJsonField(out, r.firmwareDate, ENET_FW_DATE_LEN);
    out += ",\n";
    AppendKey(out, inner, "dsw");
    out += "[\n";
    for (int i = 0; i < 4; ++i) {
        out.append(inner + 2, ' ');
        out += DswOn(r.dsw, i) ? "true" : "false";
        out += i < 3 ? ",\n" : "\n";
    }
    out.append(inner, ' ');
    out += "],\n";
    AppendKey(out, inner, "tcp_port");
    out += std::to_string(std::uint16_t{r.tcpPort});
    out += ",\n";
    AppendKey(out, inner, "baud_code");
    out += std::to_string(std::uint16_t{r.baudCode});
    out += ",\n";
    AppendKey(out, inner, "baud");
    const auto rate = BaudRate(r.baudCode);
    out += rate ? std::to_string(*rate) : "null";
    if (board) {
        out += ",\n";
        AppendKey(out, inner, "interfaces");
        AppendTextList(out, inner, board->interfaces);
        out += ",\n";
        AppendKey(out, inner, "warnings");
        AppendTextList(out, inner, board->warnings);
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
// a few devices at a time; stops once the stream fails.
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

// One device's row of the CSV form, line end included: the columns of RecordFieldNames and,
// for a scan's board, its interfaces and warnings.
void AppendBoardCsv(std::string& out, const BoardRecord& r, const BoardEntry* board) {
    const auto text = [&out](const char* field, std::size_t width) {
        AppendCsvField(out, EscapeForDisplay(FieldBytes(field, width)));
        out += ',';
    };
    out += FormatMac(6, r.mac);
    out += ',';
    out += std::to_string(std::uint32_t{r.deviceType});
    out += ',';
    out += DeviceTypeName(r.deviceType);
    out += ',';
    text(r.serialNumber, ENET_SERIAL_LEN);
    text(r.deviceName, ENET_NAME_LEN);
    AppendAddress(out, r.ipAddress);
    out += ',';
    AppendAddress(out, r.subnetMask);
    out += ',';
    AppendAddress(out, r.gateway);
    out += ',';
    out += r.dhcp != 0 ? "true" : "false";
    out += ',';
    text(r.firmwareVersion, ENET_FW_VERSION_LEN);
    text(r.firmwareDate, ENET_FW_DATE_LEN);
    for (int i = 0; i < 4; ++i) {
        if (i > 0) out += ';';
        out += SwitchText(DswOn(r.dsw, i));
    }
    out += ',';
    out += std::to_string(std::uint16_t{r.tcpPort});
    out += ',';
    out += std::to_string(std::uint16_t{r.baudCode});
    out += ',';
    if (const auto rate = BaudRate(r.baudCode)) out += std::to_string(*rate);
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
    for (const auto& r : devices) AppendBoardCsv(text, r, nullptr);
    return text;
}

nlohmann::ordered_json BoardToJson(const BoardEntry& board) {
    nlohmann::ordered_json j = RecordToJson(board.record);
    j["interfaces"] = Utf8Texts(board.interfaces);
    j["warnings"] = Utf8Texts(board.warnings);
    return j;
}

void WriteJson(std::ostream& out, const std::vector<BoardEntry>& boards) {
    WriteDocument(out, boards.size(), [&boards](std::string& text, std::size_t i) {
        if (AllUtf8(boards[i])) {
            AppendBoardJson(text, boards[i].record, &boards[i], 4);
        } else {
            text += Indented(BoardToJson(boards[i]).dump(2), 4);
        }
    });
}

void WriteCsv(std::ostream& out, const std::vector<BoardEntry>& boards) {
    std::string text = CsvRow(BoardFieldNames());
    for (std::size_t i = 0; i < boards.size() && out; ++i) {
        AppendBoardCsv(text, boards[i].record, &boards[i]);
        if (text.size() >= WRITE_PIECE) WritePiece(out, text);
    }
    WritePiece(out, text);
}

std::string FormatExport(ExportFormat format, const std::vector<BoardRecord>& devices) {
    return format == ExportFormat::Csv ? FormatCsv(devices) : FormatJson(devices);
}

}  // namespace quorvane
