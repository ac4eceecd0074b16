// SPDX-License-Identifier: MIT
// A datagram from the network, through every form a reply takes: the record, its log line, the
// table, the Information text, JSON and CSV. Whatever bytes a board sends, each form stays
// valid UTF-8 with no character a terminal acts on, a board stays one line (one row), and JSON
// and CSV give back what the board reported.
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "cli/BoardFormat.h"
#include "cli/BoardLookup.h"
#include "core/discovery/BoardTable.h"
#include "core/discovery/BoardLine.h"
#include "core/discovery/DiscoveryScan.h"
#include "core/formats/BoardExport.h"
#include "core/formats/BoardJson.h"
#include "core/log/LogWriter.h"
#include "core/network/NetworkInterface.h"
#include "core/wire/BoardRecord.h"
#include "core/wire/TextField.h"

namespace {

using namespace quorvane;
using fuzz::Require;

// What JSON and CSV carry of a record: the text fields up to their first NUL, the four
// switches, every number; the header and the reserved bytes are not the board's to report.
BoardRecord Reported(const BoardRecord& record) {
    BoardRecord r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.mac, record.mac, sizeof r.mac);
    const auto text = [](char* to, const char* from, std::size_t width) {
        const std::string bytes = FieldBytes(from, width);
        std::memcpy(to, bytes.data(), bytes.size());
    };
    text(r.serialNumber, record.serialNumber, ENET_SERIAL_LEN);
    text(r.firmwareVersion, record.firmwareVersion, ENET_FW_VERSION_LEN);
    text(r.firmwareDate, record.firmwareDate, ENET_FW_DATE_LEN);
    text(r.deviceName, record.deviceName, ENET_NAME_LEN);
    r.ipAddress = record.ipAddress;
    r.subnetMask = record.subnetMask;
    r.gateway = record.gateway;
    r.dhcp = record.dhcp != 0 ? 1 : 0;
    r.deviceType = record.deviceType;
    r.dsw = record.dsw & 0x0F;
    r.tcpPort = record.tcpPort;
    r.baudCode = record.baudCode;
    return r;
}

bool SameBytes(const BoardRecord& a, const BoardRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class LineRecorder final : public LogSink {
public:
    int AddLine(LogLevel, std::string_view line, std::optional<int>) override {
        lines.emplace_back(line);
        return static_cast<int>(lines.size()) - 1;
    }
    std::vector<std::string> lines;
};

void CheckLogLine(const BoardRecord& record, const std::string& line) {
    Require(line == BoardLine::Text(record), "the line is the record's line");
    Require(fuzz::IsValidUtf8(line), "log line is UTF-8", line);
    Require(!fuzz::HasControl(line, "\t"), "log line has no control character but tabs", line);
    // label, two tabs, serial, MAC, name: a board's text can never add a column.
    Require(fuzz::Count(line, "\t") == 4, "log line has its four tabs", line);
    // The writer cuts at 255 bytes: a line that fits is never cut, whatever it escapes.
    Require(line.size() < static_cast<std::size_t>(LogWriter::BUFFER_SIZE), "log line fits", line);
    LineRecorder sink;
    LogWriter writer(sink);
    writer.Log(LogLevel::Shown, line, 0);
    Require(sink.lines.size() == 1 && sink.lines[0] == line, "the writer shows it as one line",
            line);
}

void CheckShownText(const std::string& text, std::size_t lines, const char* what) {
    Require(fuzz::IsValidUtf8(text), what, text);
    Require(!fuzz::HasControl(text, "\n"), what, text);
    Require(fuzz::Count(text, "\n") == lines && text.back() == '\n', what, text);
}

// The cells of one CSV record (RFC 4180), from text positioned at its start; moves past its
// line end.
std::vector<std::string> CsvCells(const std::string& text, std::size_t& at) {
    std::vector<std::string> cells(1);
    bool quoted = false;
    while (at < text.size()) {
        const char c = text[at++];
        if (quoted) {
            if (c == '"' && at < text.size() && text[at] == '"') {
                cells.back() += '"';
                ++at;
            } else if (c == '"') {
                quoted = false;
            } else {
                cells.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            cells.emplace_back();
        } else if (c == '\r' && at < text.size() && text[at] == '\n') {
            ++at;
            return cells;
        } else {
            cells.back() += c;
        }
    }
    Require(false, "CSV record ends with CRLF", text);
    return cells;
}

// The inverse of the escapes a shown text uses (\\ and \xNN of an ISO-8859-1 byte), as UTF-8.
std::string Unescape(const std::string& shown) {
    std::string out;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != '\\') {
            out += shown[i];
            continue;
        }
        Require(i + 1 < shown.size(), "an escape is complete", shown);
        if (shown[i + 1] == '\\') {
            out += '\\';
            ++i;
            continue;
        }
        Require(shown[i + 1] == 'x' && i + 3 < shown.size(), "an escape is \\xNN", shown);
        const std::string hex = shown.substr(i + 2, 2);
        out += Latin1ToUtf8(std::string(1, static_cast<char>(std::stoi(hex, nullptr, 16))));
        i += 3;
    }
    return out;
}

// text: the JSON of the one record, or of board when given (the CLI's form, with where it was
// heard and its warnings).
void CheckJson(const std::string& text, const BoardRecord& record, const BoardEntry* board) {
    Require(fuzz::IsValidUtf8(text), "JSON is UTF-8", text);
    const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    Require(!parsed.is_discarded(), "JSON parses", text);
    std::vector<BoardRecord> back;
    try {
        back = RecordsFromJson(parsed);
    } catch (const std::exception& e) {
        Require(false, "JSON reads back", e.what());
    }
    Require(back.size() == 1 && SameBytes(Reported(back[0]), Reported(record)),
            "JSON gives back the record", text);
    if (board == nullptr) {
        Require(FormatJson(back) == text, "JSON of the record read back is the same text", text);
        return;
    }
    const nlohmann::json& device = parsed["devices"][0];
    Require(device["interfaces"] == board->interfaces && device["warnings"] == board->warnings,
            "JSON carries where the board was heard and its warnings", text);
}

void CheckCsv(const std::string& text, const BoardRecord& record, const BoardEntry* board) {
    Require(fuzz::IsValidUtf8(text), "CSV is UTF-8", text);
    Require(!fuzz::HasControl(text, "\r\n"), "CSV has no control character", text);
    Require(fuzz::Count(text, "\r\n") == 2 && fuzz::Count(text, "\n") == 2 &&
                fuzz::Count(text, "\r") == 2,
            "CSV is a header and one row", text);
    std::size_t at = 0;
    const std::vector<std::string> header = CsvCells(text, at);
    const std::vector<std::string> row = CsvCells(text, at);
    const std::vector<std::string>& fields = RecordFieldNames();
    Require(header.size() >= fields.size() &&
                std::equal(fields.begin(), fields.end(), header.begin()) &&
                row.size() == header.size(),
            "CSV has every column", text);
    std::map<std::string, std::string> cell;
    for (std::size_t i = 0; i < header.size(); ++i) cell[header[i]] = row[i];
    const nlohmann::ordered_json json = RecordToJson(record);
    for (const char* key : {"serial_number", "device_name", "firmware_version", "firmware_date"}) {
        Require(Unescape(cell[key]) == json[key].get<std::string>(), "a CSV text reads back", text);
    }
    for (const char* key : {"mac", "ip_address", "subnet_mask", "gateway"}) {
        Require(cell[key] == json[key].get<std::string>(), "a CSV address is the JSON's", text);
    }
    Require(cell["tcp_port"] == std::to_string(record.tcpPort) &&
                cell["baud_code"] == std::to_string(record.baudCode) &&
                cell["device_type"] == std::to_string(record.deviceType),
            "CSV numbers are the record's", text);
    if (board != nullptr) {
        Require(cell.count("interfaces") && cell.count("warnings") &&
                    cell["warnings"].empty() == board->warnings.empty(),
                "CSV carries where the board was heard and its warnings", text);
    }
}

// The board as a scan on lan0 (192.0.2.1/24) keeps it, heard from 192.0.2.2, with the warnings
// its addresses earn.
BoardEntry ScannedBoard(const BoardRecord& record) {
    NetworkInterface lan0;
    lan0.name = "lan0";
    lan0.index = 2;
    lan0.address = 0xC0000201u;
    lan0.prefixLength = 24;
    lan0.broadcast = 0xC00002FFu;
    lan0.up = lan0.canBroadcast = true;
    BoardTable table;
    table.Add(record, ReplySource{0xC0000202u, lan0.index, lan0.name});
    table.ComputeWarnings({lan0});
    Require(table.Size() == 1, "one reply is one board");
    return table.Entries().front();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const DecodeResult decoded = DecodeReply({data, size});
    Require(decoded.packet.has_value() == (size == ENET_PACKET_SIZE),
            "exactly the 117-byte datagrams are replies");
    if (!decoded.packet) return 0;
    const BoardRecord& record = *decoded.packet;

    BoardRecord wire = FromBytes(std::span<const std::uint8_t, ENET_PACKET_SIZE>(data, size));
    const std::string line = DiscoveryScan::OnBoardReply(wire);
    Require(SameBytes(wire, record), "the scan's record is the decoded one");
    CheckLogLine(record, line);

    const BoardEntry board = ScannedBoard(record);
    for (const std::string& warning : board.warnings) {
        Require(fuzz::IsValidUtf8(warning) && !fuzz::HasControl(warning), "a warning is clean text",
                warning);
    }
    const std::size_t footnotes = board.warnings.empty() ? 0 : 1 + board.warnings.size();
    CheckShownText(cli::FormatTable(std::vector<BoardEntry>{board}), 2 + footnotes,
                   "the table is a header, one row and a footnote per warning");
    CheckShownText(FormatInformation(board),
                   InformationRows(board).size() + board.warnings.size(),
                   "the Information text is a line per row and per warning");
    CheckJson(FormatJson({record}), record, nullptr);
    CheckCsv(FormatCsv({record}), record, nullptr);
    std::ostringstream json, csv;
    WriteJson(json, {board});
    WriteCsv(csv, {board});
    CheckJson(json.str(), record, &board);
    CheckCsv(csv.str(), record, &board);
    return 0;
}
