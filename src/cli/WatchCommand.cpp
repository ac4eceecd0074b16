// SPDX-License-Identifier: MIT
#include "cli/WatchCommand.h"

#include <cmath>
#include <ctime>
#include <deque>
#include <nlohmann/json.hpp>

#include "cli/BoardFormat.h"
#include "cli/OptionValidators.h"
#include "cli/ScanRunner.h"
#include "core/discovery/BoardWatch.h"
#include "core/formats/BoardFields.h"
#include "core/formats/BoardJson.h"
#include "core/wire/DecimalNumber.h"
#include "core/wire/TextField.h"

namespace quorvane::cli {

namespace {

// ISO 8601 in UTC to the millisecond: "2026-12-22T08:00:01.250Z".
std::string TimeText(std::chrono::system_clock::time_point at) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch());
    // Floor rather than truncation keeps times before 1970 right: -250 ms gives second -1, and the
    // fraction below becomes 750, not -250.
    const std::time_t seconds = static_cast<std::time_t>(std::floor(ms.count() / 1000.0));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    const long long fraction = ((ms.count() % 1000) + 1000) % 1000;
    // Written over strftime's terminating zero, at offset n, so the two parts form one string.
    std::snprintf(text + n, sizeof text - n, ".%03lldZ", fraction);
    return text;
}

nlohmann::ordered_json EventJson(const WatchEvent& e, const std::string& time) {
    nlohmann::ordered_json j;
    j["event"] = WatchEventName(e.kind);
    j["time"] = time;
    j["mac"] = FormatMac(6, e.record.mac);
    j["device"] = RecordToJson(e.record);
    // Starts as an empty object so that "changes" is present in each event, even one without
    // changes; "devices" is added for conflicts only.
    nlohmann::ordered_json changes = nlohmann::ordered_json::object();
    for (const FieldChange& c : e.changes) changes[c.key] = {{"from", c.from}, {"to", c.to}};
    j["changes"] = std::move(changes);
    if (e.kind == WatchEvent::Kind::Conflict) {
        nlohmann::ordered_json devices = nlohmann::ordered_json::array();
        for (const BoardRecord& v : e.variants) devices.push_back(RecordToJson(v));
        j["devices"] = std::move(devices);
    }
    return j;
}

// "08:00:01  changed   00-0A-1B-2C-3D-4E  192.168.1.50  "Line 3"  ip_address 10.0.0.7 -> ..."
std::string EventLine(const WatchEvent& e, const std::string& time) {
    std::string name = WatchEventName(e.kind);
    // Pads a short name and would cut one longer than nine characters, so the MAC starts in the
    // same column on each line: "gone" gets five spaces.
    name.resize(9, ' ');
    // Relies on TimeText's fixed layout: the date and the "T" take 11 characters, so the next 8 of
    // "2026-12-22T08:00:01.250Z" are "08:00:01".
    std::string line = time.substr(11, 8) + "  " + name + FormatMac(6, e.record.mac) + "  " +
                       AddressToText(e.record.ipAddress) + "  \"" +
                       EscapeForDisplay(FieldBytes(e.record.deviceName, ENET_NAME_LEN)) + "\"";
    for (const FieldChange& c : e.changes) {
        const auto shown = [](const nlohmann::ordered_json& v) {
            // Strings are shown without JSON's quotes but escaped, as they may hold text that came
            // from a board; numbers and other values appear as JSON writes them.
            return v.is_string() ? EscapeUtf8ForDisplay(v.get<std::string>()) : v.dump();
        };
        line += "  " + c.key + " " + shown(c.from) + " -> " + shown(c.to);
    }
    if (e.kind == WatchEvent::Kind::Conflict) {
        line += "  " + std::to_string(e.variants.size()) + " boards answer with this MAC:";
        for (std::size_t i = 0; i < e.variants.size(); ++i) {
            line += (i ? ", " : " ") + AddressToText(e.variants[i].ipAddress);
        }
    }
    return line;
}

// The totals for the closing line. Add counts events only; scans and failed are raised by Run
// itself.
struct Counts {
    std::size_t scans = 0;
    std::size_t appeared = 0;
    std::size_t changed = 0;
    std::size_t gone = 0;
    std::size_t conflicts = 0;
    std::size_t failed = 0;  // scans whose request could not leave

    void Add(WatchEvent::Kind kind) {
        switch (kind) {
            case WatchEvent::Kind::Appeared:
                ++appeared;
                break;
            case WatchEvent::Kind::Changed:
                ++changed;
                break;
            case WatchEvent::Kind::Gone:
                ++gone;
                break;
            case WatchEvent::Kind::Conflict:
                ++conflicts;
                break;
        }
    }
};

}  // namespace

WatchCommand::WatchCommand(CLI::App& app)
    : CliCommand(app.add_subcommand(
          "watch", "Scan again and again and report boards as they appear, change and go")) {
    m_target.AddTo(*m_command);
    // Each scan listens for the interval: a time-out of its own, or a rule that ends it
    // early, would only contradict it.
    for (const char* option : {"--timeout", "--expect", "--quiet"}) {
        // The options are added with the shared set and then taken out by name. get_option throws
        // for an unknown name, so these must match what AddTo registers. The removed options keep
        // their default values in m_target, which ToScanOptions still reads.
        m_command->remove_option(m_command->get_option(option));
    }
    m_command
        ->add_option("--interval", m_interval,
                     "Seconds each scan listens before the next request (default 5)")
        ->type_name("SECONDS")
        ->check(SecondsValidator(0.1, 3600));
    m_command
        ->add_option("--gone-after", m_goneAfter,
                     "Scans without a reply after which a board is gone (default 3)")
        ->type_name("N")
        ->check(DecimalValidator(1, 1000));
    m_command->add_option("--scans", m_scans, "Stop after N scans (default: until stopped)")
        ->type_name("N")
        ->check(DecimalValidator(1, 1'000'000));
    // The callback runs only when the option is given; otherwise m_format is left alone and Run
    // chooses by whether the output is a terminal.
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

// Each pass runs one scan, hands its table to the BoardWatch, which turns the difference into
// events, and writes those events in the chosen format. The watch, the counts and the recent lines
// last across passes. The loop ends on a stop signal, after the wanted number of scans, when the
// output can no longer be written, or when the very first scan fails.
int WatchCommand::Run(CliEnvironment& env) {
    ScanStopper stopper;
    std::shared_ptr<void> signals;
    if (env.catchStopSignals) signals = env.catchStopSignals([&stopper] { stopper.Stop(); });

    const Format format = m_format != Format::Default ? m_format
                          : env.outIsTerminal         ? Format::Table
                                                      : Format::Jsonl;
    // Only a table on a terminal is repainted; a table sent to a file or pipe becomes one line per
    // event, without escape sequences.
    const bool live = format == Format::Table && env.outIsTerminal;
    const auto chosen = m_target.ToScanOptions(env);
    if (!chosen) return EXIT_USAGE;
    ScanOptions options = *chosen;
    // Replaces the window that came from the default time-out, so --interval alone sets how long a
    // scan listens.
    options.window = SecondsOf(m_interval);
    // Zero means no limit; it cannot be confused with a user's number, as the option accepts 1 and
    // up.
    const std::size_t scans = m_scans.empty() ? 0 : *ParseDecimal(m_scans, 1'000'000);
    const auto now = [&env] {
        return env.wallClock ? env.wallClock() : std::chrono::system_clock::now();
    };

    BoardWatch watch(ChangedFields, *ParseDecimal(m_goneAfter, 1000));
    Counts counts;
    std::deque<std::string> recent;  // the live table's last events
    int status = EXIT_FOUND;
    while (!stopper.Stopped() && (scans == 0 || counts.scans < scans)) {
        // Once its reader has gone (watch | head -1) nobody reads what follows: stop scanning.
        if (env.outputGone && env.outputGone()) break;
        // Taken before the scan so that a failed one can be topped up to a full interval.
        const TimePoint started = env.clock.Now();
        ScanOutcome scanned = RunScan(env, options, m_target.verbose, &stopper);
        // A scan cut short by a stop saw only part of the boards: no event comes of it.
        if (scanned.result.cancelled) break;
        if (scanned.result.status != 0) {
            // Nothing ever worked: a set-up that cannot be, named by the scan's line.
            if (counts.scans == 0) {
                status = EXIT_USAGE;
                break;
            }
            // A link that drops: a scan that heard nothing, so boards go as they would; the
            // next scan comes after the interval, as it would have.
            ++counts.failed;
            env.err << "watch: scan " << counts.scans + 1
                    << " could not be sent; the boards count as silent, watching goes on"
                    << std::endl;
            // The empty table goes through Update like any other, so this pass counts towards
            // --gone-after, and towards --scans too.
            scanned.table = BoardTable(options.maxBoards);
            const Duration spent = std::chrono::duration_cast<Duration>(env.clock.Now() - started);
            // With a 5 s interval and a failure after 0.2 s, this waits the remaining 4.8 s;
            // without it a link that is down would make the loop spin.
            if (spent < options.window) stopper.Sleep(env.clock, options.window - spent);
            // A stop during the wait leaves before this pass is counted as a scan or produces
            // events.
            if (stopper.Stopped()) break;
        }
        ++counts.scans;
        // Taken once per scan, so all events of one scan carry the same time.
        const std::string time = TimeText(now());
        for (const WatchEvent& e : watch.Update(scanned.table)) {
            counts.Add(e.kind);
            if (format == Format::Jsonl) {
                // Flushed per event, since output to a pipe is otherwise buffered and a reader
                // would get events late.
                env.out << EventJson(e, time).dump() << '\n' << std::flush;
            } else if (live) {
                recent.push_back(EventLine(e, time));
                // Keeps the ten newest lines, the oldest leaving first.
                if (recent.size() > 10) recent.pop_front();
            } else {
                env.out << EventLine(e, time) << '\n' << std::flush;
            }
        }
        // Redrawn after each scan even without events, because the scan number and time in the
        // heading have changed.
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
    // The summary goes to the error stream, so standard output holds nothing but events or the
    // table and JSON lines stay parseable. Conflicts and failed scans are mentioned only when
    // there were some.
    env.err << "watch: " << counts.scans << (counts.scans == 1 ? " scan, " : " scans, ")
            << watch.Present() << " boards present; " << counts.appeared << " appeared, "
            << counts.changed << " changed, " << counts.gone << " gone";
    if (counts.conflicts > 0) env.err << ", " << counts.conflicts << " conflicts";
    if (counts.failed > 0) env.err << "; " << counts.failed << " scans could not be sent";
    env.err << std::endl;
    // Still EXIT_FOUND after a stop signal, a vanished reader or a later failed scan; only a
    // failed first scan changes it.
    return status;
}

}  // namespace quorvane::cli
