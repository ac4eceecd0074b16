// SPDX-License-Identifier: MIT
#include "core/metrics/ExporterExposition.h"

#include <algorithm>
#include <chrono>

#include "core/formats/BoardFields.h"
#include "core/metrics/MetricsText.h"
#include "core/wire/BoardRecord.h"

namespace quorvane {

namespace {

using Type = MetricsText::Type;

// The fields of the board table that quorvane_board_info carries besides mac and interface, in
// its label order.
constexpr std::string_view INFO_KEYS[] = {"serial_number",    "device_name", "ip_address",
                                          "subnet_mask",      "gateway",     "dhcp",
                                          "firmware_version", "device_type", "label"};

// Looks the keys up once and keeps pointers to the table's fields, in the order of INFO_KEYS. An
// entry can be null when a key finds no field, so users of the list must test each one.
const std::vector<const BoardField*>& InfoFields() {
    static const std::vector<const BoardField*> fields = [] {
        std::vector<const BoardField*> found;
        for (const std::string_view key : INFO_KEYS) found.push_back(BoardFieldByKey(key));
        return found;
    }();
    return fields;
}

// A label's value is the field's JSON value as text: board texts in their UTF-8 form (they are
// ISO-8859-1, so every byte is kept), numbers and flags as JSON writes them.
std::string LabelValue(const BoardField& field, const BoardRecord& record) {
    const nlohmann::ordered_json value = field.json(record);
    // dump() would put quotes around a string and escape it, so texts are taken out directly; a
    // flag comes out as true or false.
    return value.is_string() ? value.get<std::string>() : value.dump();
}

double Seconds(std::chrono::system_clock::time_point at) {
    // The duration is in double, so fractions survive: 1500 ms after the epoch gives 1.5.
    return std::chrono::duration<double>(at.time_since_epoch()).count();
}

// The rate a board shows: a code outside the table is shown as 115200.
double BaudRateShown(std::uint16_t code) { return std::stod(DecodeBaud(code)); }

}  // namespace

// Writes the exporter's whole page: first the figures about scans, then one family after another
// for the boards, and last those that depend on a TCP probe or a plan. The boards are walked again
// for each family, rather than once with all their metrics, because the text format wants the
// samples of a family together under its header.
std::string RenderExporterMetrics(const ExporterState& state, std::string_view version) {
    // A reference, walked many times below and matched with macs by position, so the state must
    // not change until this method returns.
    const auto& boards = state.Boards();
    MetricsText m;
    // About 500 bytes a board with its warnings: one growth at most, not dozens.
    m.Reserve(2048 + boards.size() * 512);

    m.Family("quorvane_build_info", "The exporter's version; always 1.", Type::Gauge);
    m.Sample("quorvane_build_info", {{"version", version}}, 1);
    m.Family("quorvane_scans_total", "Discovery scans made since the exporter started.",
             Type::Counter);
    m.Sample("quorvane_scans_total", {}, static_cast<double>(state.Scans()));
    m.Family("quorvane_scan_failures_total",
             "Scans that could not send their request (no socket, no route); they count as "
             "scans that heard no board.",
             Type::Counter);
    m.Sample("quorvane_scan_failures_total", {}, static_cast<double>(state.FailedScans()));
    m.Family("quorvane_scan_duration_seconds", "How long the last scan took.", Type::Gauge);
    m.Sample("quorvane_scan_duration_seconds", {}, state.LastDurationSeconds());
    m.Family("quorvane_scan_replies_total", "Replies received by all scans, repeats included.",
             Type::Counter);
    m.Sample("quorvane_scan_replies_total", {}, static_cast<double>(state.Replies()));
    m.Family("quorvane_scan_replies_dropped_total",
             "Replies the kernel dropped because a scan's receive buffer was full.", Type::Counter);
    m.Sample("quorvane_scan_replies_dropped_total", {}, static_cast<double>(state.Dropped()));

    // Each board's MAC as text once, for all its families.
    std::vector<std::string> macs;
    macs.reserve(boards.size());
    for (const auto& [key, board] : boards) macs.push_back(FormatMac(6, board.entry.record.mac));

    m.Family("quorvane_board_up", "1 when the board answered one of the last gone-after scans.",
             Type::Gauge);
    // The index of the current board in macs. It works because each loop walks the map in the same
    // order, starts again from 0 and advances once for every board, including those that get no
    // sample.
    std::size_t i = 0;
    for (const auto& [key, board] : boards) {
        // A board that is down still gets a sample, with value 0, as long as the state holds it.
        m.Sample("quorvane_board_up", {{"mac", macs[i++]}}, board.up ? 1 : 0);
    }

    m.Family("quorvane_board_info", "The board's settings as it last reported them; always 1.",
             Type::Gauge);
    i = 0;
    for (const auto& [key, board] : boards) {
        const BoardEntry& e = board.entry;
        // The sample is built label by label, since the number of labels depends on which fields
        // were found. The mac goes first, then the fields, then the interface.
        m.BeginSample("quorvane_board_info");
        m.AppendLabel({"mac", macs[i++]});
        for (const BoardField* field : InfoFields()) {
            // A key without a field drops its label instead of failing the page. The text from
            // LabelValue is a temporary that lives until this call has finished.
            if (field != nullptr) m.AppendLabel({field->key, LabelValue(*field, e.record)});
        }
        // Only the first interface is named, even if the board was heard on several, so a board
        // keeps a single info sample. With no interface the label is empty.
        m.AppendLabel({"interface", e.interfaces.empty() ? std::string_view{}
                                                         : std::string_view(e.interfaces.front())});
        m.EndSample(1);
    }

    m.Family("quorvane_board_last_seen_timestamp_seconds",
             "When the board last answered, in seconds since the Unix epoch.", Type::Gauge);
    // Back to the first MAC; without this the next loop would read past the end of macs.
    i = 0;
    for (const auto& [key, board] : boards) {
        m.Sample("quorvane_board_last_seen_timestamp_seconds", {{"mac", macs[i++]}},
                 Seconds(board.lastSeen));
    }

    m.Family("quorvane_board_baud_rate", "The serial port's rate in bits per second.", Type::Gauge);
    i = 0;
    for (const auto& [key, board] : boards) {
        // The sample carries the decoded rate and not the board's code, so it can be compared
        // directly with a rate in bits per second.
        m.Sample("quorvane_board_baud_rate", {{"mac", macs[i++]}},
                 BaudRateShown(board.entry.record.baudCode));
    }

    m.Family("quorvane_board_warning",
             "1 for each thing wrong with the board as last heard: shared_mac, "
             "dhcp_without_address, foreign_subnet, computers_address, address_held_twice.",
             Type::Gauge);
    i = 0;
    for (const auto& [key, board] : boards) {
        // Taken once per board, outside the inner loop, because one board may write several
        // samples or none; advancing per sample would give later boards the wrong MAC.
        const std::string& mac = macs[i++];
        // A kind once per board, however many texts name it.
        for (const BoardWarning kind : BOARD_WARNINGS) {
            // A kind the board does not have is left out rather than written as 0, so a board
            // without warnings has no sample in this family.
            if (!board.entry.warningKinds.Has(kind)) continue;
            m.Sample("quorvane_board_warning", {{"mac", mac}, {"kind", BoardWarningName(kind)}}, 1);
        }
    }

    // Without a probe both TCP families are left out, headers included, so their absence cannot be
    // read as an unreachable port.
    if (state.HasTcpProbe()) {
        m.Family("quorvane_board_tcp_port_reachable",
                 "1 when the board's TCP port took a connection after the last scan, 0 when it "
                 "was refused or did not answer; boards that answered the scan only.",
                 Type::Gauge);
        i = 0;
        for (const auto& [key, board] : boards) {
            // The index advances before the test for a result. With three boards and no result for
            // the second, the third still gets macs[2].
            const std::string& mac = macs[i++];
            if (board.tcp) {
                m.Sample("quorvane_board_tcp_port_reachable", {{"mac", mac}},
                         board.tcp->reachable ? 1 : 0);
            }
        }
        m.Family("quorvane_board_tcp_connect_seconds",
                 "How long the connection to the board's TCP port took; reachable ports only.",
                 Type::Gauge);
        i = 0;
        for (const auto& [key, board] : boards) {
            const std::string& mac = macs[i++];
            // An unreachable port gets no time at all, since a 0 here would look like a very fast
            // connection.
            if (board.tcp && board.tcp->reachable) {
                m.Sample("quorvane_board_tcp_connect_seconds", {{"mac", mac}},
                         board.tcp->connectSeconds);
            }
        }
    }

    // As with the probe, these families appear only when there is a plan to compare with.
    if (state.HasPlan()) {
        m.Family("quorvane_board_config_matches_plan",
                 "1 when the board's settings are the plan's, 0 when they differ; only boards "
                 "the plan names that answered the last scan.",
                 Type::Gauge);
        i = 0;
        for (const auto& [key, board] : boards) {
            const std::string& mac = macs[i++];
            // Tests whether a comparison exists, not how it came out: a board that differs passes
            // this line and is written as 0.
            if (!board.matchesPlan) continue;
            m.Sample("quorvane_board_config_matches_plan", {{"mac", mac}},
                     *board.matchesPlan ? 1 : 0);
        }
        m.Family("quorvane_plan_boards_missing",
                 "Boards the plan names that did not answer the last scan.", Type::Gauge);
        // Written even when the count is 0, so a plan with every board present shows a figure
        // rather than a gap.
        m.Sample("quorvane_plan_boards_missing", {}, static_cast<double>(state.PlanMissing()));
    }
    return m.Take();
}

}  // namespace quorvane
