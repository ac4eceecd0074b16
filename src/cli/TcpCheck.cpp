// SPDX-License-Identifier: MIT
#include "cli/TcpCheck.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "core/formats/BoardExport.h"

namespace quorvane::cli {

namespace {

// Milliseconds with one decimal: 1.2, 0.1, 12.0.
std::string Milliseconds(double ms) {
    char text[32];
    // Rounding comes first so that a tie goes away from zero before printf sees it: 1.25 becomes
    // 12.5, then 13, then 1.3, where "%.1f" alone may print 1.2.
    std::snprintf(text, sizeof text, "%.1f", std::round(ms * 10.0) / 10.0);
    return text;
}

}  // namespace

nlohmann::ordered_json TcpCheck::Json(const TcpProbeResult& result) {
    nlohmann::ordered_json tcp;
    tcp["state"] = TcpStateText(result.state);
    if (result.state == TcpState::Open) {
        // Rounded as Milliseconds rounds, so the JSON number and the text of the table and CSV
        // agree for one probe.
        tcp["connect_ms"] = std::round(result.connectMs * 10.0) / 10.0;
    } else {
        tcp["connect_ms"] = nullptr;
    }
    return tcp;
}

namespace {

// Adds fields to the end of each CSV line, before its line end; the header first.
std::string AddCsvColumns(const std::string& csv, const std::vector<std::string>& additions) {
    std::string out;
    std::size_t line = 0, start = 0;
    while (start < csv.size()) {
        std::size_t end = csv.find('\n', start);
        // A last line without '\n' ends at the end of the text; start then moves past the size,
        // which ends the loop, and no '\n' is added.
        if (end == std::string::npos) end = csv.size();
        // The '\r' is kept out of the body so the addition lands before it: for "a,b\r\n", end is
        // 4 and body is 3, giving "a,b", the addition, then "\r\n".
        const std::size_t body = end > start && csv[end - 1] == '\r' ? end - 1 : end;
        out.append(csv, start, body - start);
        // additions[0] belongs to the header and additions[n] to the nth row; lines beyond the
        // list are copied unchanged.
        if (line < additions.size()) out += additions[line];
        out.append(csv, body, end - body);
        if (end < csv.size()) out += '\n';
        start = end + 1;
        ++line;
    }
    return out;
}

}  // namespace

std::vector<TcpProbeResult> TcpCheck::Probe(CliEnvironment& env,
                                            const std::vector<const BoardEntry*>& boards) {
    std::vector<Ipv4Endpoint> endpoints;
    for (const BoardEntry* board : boards) {
        endpoints.push_back({board->record.ipAddress, board->record.tcpPort});
    }
    // Without a probe function there is still one default result per board, because Write pairs
    // results with boards by index.
    if (!env.probeTcp) return std::vector<TcpProbeResult>(endpoints.size());
    return env.probeTcp(endpoints, TIMEOUT);
}

std::string TcpCheck::Text(const TcpProbeResult& result) {
    if (result.state == TcpState::Open) return "open " + Milliseconds(result.connectMs) + " ms";
    return TcpStateText(result.state);
}

void TcpCheck::Write(std::ostream& out, OutputFormat format, const std::vector<BoardEntry>& boards,
                     const std::vector<TcpProbeResult>& results) {
    if (format == OutputFormat::Json) {
        nlohmann::ordered_json devices = nlohmann::ordered_json::array();
        // results must hold an entry for each board, in the same order: the index is used on both
        // without a check.
        for (std::size_t i = 0; i < boards.size(); ++i) {
            nlohmann::ordered_json device = BoardToJson(boards[i]);
            device["tcp"] = Json(results[i]);
            devices.push_back(std::move(device));
        }
        out << nlohmann::ordered_json{{"devices", devices}}.dump(2) << '\n';
        return;
    }
    if (format == OutputFormat::Csv) {
        std::ostringstream csv;
        WriteCsv(csv, boards);
        std::vector<std::string> additions{",tcp_state,tcp_connect_ms"};
        for (const TcpProbeResult& result : results) {
            // Each addition opens with the comma that separates it from the row. A port that is
            // not open leaves the time empty but keeps its comma, so every row gains two fields,
            // as the header does.
            additions.push_back(
                std::string(",") + TcpStateText(result.state) + "," +
                (result.state == TcpState::Open ? Milliseconds(result.connectMs) : std::string()));
        }
        out << AddCsvColumns(csv.str(), additions);
        return;
    }
    std::vector<std::string> column;
    for (const TcpProbeResult& result : results) column.push_back(Text(result));
    out << FormatTable(boards, &column);
}

}  // namespace quorvane::cli
