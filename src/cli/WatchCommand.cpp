// SPDX-License-Identifier: MIT
#include "cli/WatchCommand.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <nlohmann/json.hpp>

#include "cli/BoardFormat.h"
#include "cli/ScanRunner.h"
#include "core/discovery/BoardWatch.h"
#include "core/formats/BoardFields.h"
#include "core/formats/BoardJson.h"
#include "core/wire/TextField.h"

namespace quorvane::cli {

namespace {

// ISO 8601 in UTC to the millisecond: "2026-12-22T08:00:01.250Z".
std::string TimeText(std::chrono::system_clock::time_point at) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch());
    const std::time_t seconds = static_cast<std::time_t>(std::floor(ms.count() / 1000.0));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    const long long fraction = ((ms.count() % 1000) + 1000) % 1000;
    std::snprintf(text + n, sizeof text - n, ".%03lldZ", fraction);
    return text;
}

nlohmann::ordered_json EventJson(const WatchEvent& e, const std::string& time) {
    nlohmann::ordered_json j;
    j["event"] = WatchEventName(e.kind);
    j["time"] = time;
    j["mac"] = FormatMac(6, e.record.mac);
    j["device"] = RecordToJson(e.record);
    nlohmann::ordered_json changes = nlohmann::ordered_json::object();
    for (const FieldChange& c : e.changes) changes[c.key] = {{"from", c.from}, {"to", c.to}};
    j["changes"] = std::move(changes);
    return j;
}

// "08:00:01  changed   00-0A-1B-2C-3D-4E  192.168.1.50  "Line 3"  ip_address 10.0.0.7 -> ..."
std::string EventLine(const WatchEvent& e, const std::string& time) {
    std::string name = WatchEventName(e.kind);
    name.resize(9, ' ');
    std::string line = time.substr(11, 8) + "  " + name + FormatMac(6, e.record.mac) + "  " +
                       AddressToText(e.record.ipAddress) + "  \"" +
                       EscapeForDisplay(FieldBytes(e.record.deviceName, ENET_NAME_LEN)) + "\"";
    for (const FieldChange& c : e.changes) {
        const auto shown = [](const nlohmann::ordered_json& v) {
            return v.is_string() ? EscapeUtf8ForDisplay(v.get<std::string>()) : v.dump();
        };
        line += "  " + c.key + " " + shown(c.from) + " -> " + shown(c.to);
    }
    return line;
}

struct Counts {
    std::size_t scans = 0;
    std::size_t appeared = 0;
    std::size_t changed = 0;
    std::size_t gone = 0;
};

}  // namespace

WatchCommand::WatchCommand(CLI::App& app)
    : CliCommand(app.add_subcommand(
          "watch", "Scan again and again and report boards as they appear, change and go")) {
    m_target.AddTo(*m_command);
    // Each scan listens for the interval: a time-out of its own would only contradict it.
    m_command->remove_option(m_command->get_option("--timeout"));
    m_command->add_option("--interval", m_intervalSeconds,
                          "Seconds each scan listens before the next request (default 5)")
        ->type_name("SECONDS")
        // CLI11 reads "nan" as a number, and no range check can refuse it: a NaN is neither
        // below nor above a bound.
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                const double seconds = std::strtod(value.c_str(), nullptr);
                if (std::isnan(seconds)) return "'" + value + "' is not a number of seconds";
                return {};
            },
            "SECONDS"))
        ->check(CLI::Range(0.1, 3600.0));
    m_command->add_option("--gone-after", m_goneAfter,
                          "Scans without a reply after which a board is gone (default 3)")
        ->type_name("N")
        ->check(CLI::Range(1, 1000));
    m_command->add_option("--scans", m_scans, "Stop after N scans (default: until stopped)")
        ->type_name("N")
        ->check(CLI::Range(1, 1000000));
    m_command
        ->add_option_function<std::string>(
            "--format",
            [this](const std::string& name) {
                m_format = name == "jsonl" ? Format::Jsonl : Format::Table;
            },
            "jsonl: one JSON object per event; table: a live table on a terminal, a line per "
            "event elsewhere (default: table on a terminal, else jsonl)")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"jsonl", "table"}));
}

int WatchCommand::Run(CliEnvironment& env) {
    ScanStopper stopper;
    std::shared_ptr<void> signals;
    if (env.catchStopSignals) signals = env.catchStopSignals([&stopper] { stopper.Stop(); });

    const Format format = m_format != Format::Default ? m_format
                          : env.outIsTerminal         ? Format::Table
                                                      : Format::Jsonl;
    const bool live = format == Format::Table && env.outIsTerminal;
    const auto chosen = m_target.ToScanOptions(env);
    if (!chosen) return EXIT_USAGE;
    ScanOptions options = *chosen;
    options.window = Duration{static_cast<long long>(std::llround(m_intervalSeconds * 1000.0))};
    const auto now = [&env] {
        return env.wallClock ? env.wallClock() : std::chrono::system_clock::now();
    };

    BoardWatch watch(ChangedFields, m_goneAfter);
    Counts counts;
    std::deque<std::string> recent;  // the live table's last events
    int status = EXIT_FOUND;
    while (!stopper.Stopped() && (m_scans == 0 || counts.scans < m_scans)) {
        const ScanOutcome scanned = RunScan(env, options, m_target.verbose, &stopper);
        if (scanned.result.status != 0) {
            status = EXIT_USAGE;
            break;
        }
        // A scan cut short by a stop saw only part of the boards: no event comes of it.
        if (scanned.result.cancelled) break;
        ++counts.scans;
        const std::string time = TimeText(now());
        for (const WatchEvent& e : watch.Update(scanned.table)) {
            switch (e.kind) {
                case WatchEvent::Kind::Appeared:
                    ++counts.appeared;
                    break;
                case WatchEvent::Kind::Changed:
                    ++counts.changed;
                    break;
                case WatchEvent::Kind::Gone:
                    ++counts.gone;
                    break;
            }
            if (format == Format::Jsonl) {
                env.out << EventJson(e, time).dump() << '\n' << std::flush;
            } else if (live) {
                recent.push_back(EventLine(e, time));
                if (recent.size() > 10) recent.pop_front();
            } else {
                env.out << EventLine(e, time) << '\n' << std::flush;
            }
        }
        if (live) {
            // Home and clear, then the whole picture: the boards present and the last events.
            env.out << "\033[H\033[2J" << "Watching: scan " << counts.scans << ", "
                    << watch.Present() << " boards present, last scan " << time << "\n\n"
                    << FormatTable(watch.PresentBoards()) << '\n';
            for (const std::string& line : recent) env.out << line << '\n';
            env.out << std::flush;
        }
        // Nobody reads what follows once a write failed: stop, and let the caller say why.
        if (!env.out) break;
    }
    env.err << "watch: " << counts.scans << (counts.scans == 1 ? " scan, " : " scans, ")
            << watch.Present() << " boards present; " << counts.appeared << " appeared, "
            << counts.changed << " changed, " << counts.gone << " gone" << std::endl;
    return status;
}

}  // namespace quorvane::cli
