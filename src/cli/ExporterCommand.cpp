// SPDX-License-Identifier: MIT
#include "cli/ExporterCommand.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>

#include "cli/ListenAddress.h"
#include "cli/MetricsEndpoint.h"
#include "cli/PlanCommand.h"
#include "cli/PlanResolution.h"
#include "cli/ScanRunner.h"
#include "cli/TcpCheck.h"
#include "core/Version.h"
#include "core/metrics/ExporterExposition.h"
#include "core/metrics/ExporterState.h"
#include "core/wire/DecimalNumber.h"

namespace quorvane::cli {

namespace {

// A week: past it a scan would say nothing a watch could use.
constexpr double MAX_INTERVAL_SECONDS = 7 * 86400.0;

// The validator keeps the pointer what, not a copy of its text, so callers pass string literals.
// It parses with the same ParseSpan as Run, which is why Run can use an option's value without
// testing it again.
CLI::Validator SpanValidator(const char* what, double mostSeconds) {
    return CLI::Validator(
        [what, mostSeconds](std::string& value) -> std::string {
            const auto span = ParseSpan(value);
            // The limit itself is allowed: with a week as the most, "7d" is 604800 s and passes,
            // while "8d" is refused.
            if (!span || std::chrono::duration<double>(*span).count() > mostSeconds) {
                return "'" + value + "' is not " + what;
            }
            return {};
        },
        "SECONDS");
}

// Compares one scan with the plan: each row that found its board gives a pair of its MAC and
// whether no change is left to make, and the resolution's notFound is passed on as missing.
PlanCheck CheckPlan(const Plan& plan, const BoardTable& table,
                    const std::vector<NetworkInterface>& computer) {
    const PlanResolution resolution = ResolvePlan(plan, table, computer);
    PlanCheck check;
    check.missing = resolution.notFound;
    for (const ResolvedRow& row : resolution.rows) {
        // row.board is dereferenced below, so rows without a board have to be skipped first.
        if (!row.Found()) continue;
        check.matches.emplace_back(row.board->Mac(), row.changes.empty());
    }
    return check;
}

// The TCP port of each board the scan heard (the first entry of a MAC), tried at once.
std::vector<TcpReach> ProbeBoards(CliEnvironment& env, const BoardTable& table) {
    std::vector<const BoardEntry*> boards;
    std::unordered_set<std::uint64_t> seen;
    for (const BoardEntry& entry : table.Entries()) {
        // insert reports true only for a key not seen before, so a MAC with several entries is
        // probed once and the table's order is kept.
        if (seen.insert(MacKey(entry.record.mac)).second) boards.push_back(&entry);
    }
    const std::vector<TcpProbeResult> results = TcpCheck::Probe(env, boards);
    std::vector<TcpReach> reach;
    // Results belong to boards by position; bounding the index by both sizes keeps the pairing in
    // range should there be fewer results than boards.
    for (std::size_t i = 0; i < boards.size() && i < results.size(); ++i) {
        const bool open = results[i].state == TcpState::Open;
        // Milliseconds become seconds, so 12.5 ms is reported as 0.0125. A port that is not open
        // carries 0, which is to be read together with the open flag.
        reach.push_back({boards[i]->Mac(), open, open ? results[i].connectMs / 1000.0 : 0});
    }
    return reach;
}

}  // namespace

// Takes a one-letter unit off the end, parses the rest as seconds and scales it to whole
// milliseconds: "2.5m" becomes 2.5 * 60 * 1000 = 150000 ms. Empty text, zero, negative and
// out-of-range values give nothing.
std::optional<Duration> ParseSpan(const std::string& text) {
    if (text.empty()) return std::nullopt;
    double unit = 1;
    std::string number = text;
    switch (text.back()) {
        case 's':
            number.pop_back();
            break;
        case 'm':
            unit = 60;
            number.pop_back();
            break;
        case 'h':
            unit = 3600;
            number.pop_back();
            break;
        case 'd':
            unit = 86400;
            number.pop_back();
            break;
        // Any other last character stays in the number with the factor at 1: "90" is 90 seconds,
        // and a foreign letter is left for ParseDecimalSeconds to judge.
        default:
            break;
    }
    const auto seconds = ParseDecimalSeconds(number);
    if (!seconds || !std::isfinite(*seconds) || *seconds <= 0) return std::nullopt;
    // Rounding comes before the range test, so "0.0004" becomes 0 ms and is refused, while
    // "0.0006" becomes 1 ms. The test must also precede the cast, because converting a double that
    // long long cannot hold is undefined.
    const double ms = std::round(*seconds * unit * 1000.0);
    // Beyond a century is no span anyone means, and would overflow the clock's arithmetic.
    if (ms < 1 || ms > 100.0 * 365 * 86400 * 1000) return std::nullopt;
    return Duration{static_cast<long long>(ms)};
}

// Binds each option to a member that already holds its default. CLI11 checks only values given on
// the command line, so a changed default must itself parse, or Run would dereference an empty
// optional.
ExporterCommand::ExporterCommand(CLI::App& app)
    : CliCommand(app.add_subcommand(
          "exporter", "Scan every interval and serve the boards found as Prometheus metrics")) {
    m_target.AddTo(*m_command);
    m_command
        ->add_option("--listen", m_listen,
                     "Address and port the metrics are served on, at /metrics (default "
                     "127.0.0.1:9817)")
        ->type_name("ADDR:PORT")
        ->check(ListenAddressValidator());
    m_command
        ->add_option("--interval", m_interval,
                     "Seconds from the start of one scan to the start of the next (default 30)")
        ->type_name("SECONDS")
        ->check(SpanValidator("a number of seconds from more than 0 to a week (e.g. 30 or 2m)",
                              MAX_INTERVAL_SECONDS));
    m_command
        ->add_option("--gone-after", m_goneAfter,
                     "Scans without a reply after which a board is down (default 3)")
        ->type_name("N")
        ->check(CLI::Range(1, 1000));
    m_command
        ->add_option("--forget-after", m_forgetAfter,
                     "How long a board stays in the metrics as down before it leaves them, in "
                     "seconds or with a unit s, m, h, d (default 24h)")
        ->type_name("SPAN")
        ->check(SpanValidator("a span such as 3600, 90m or 24h", 100.0 * 365 * 86400));
    m_command
        ->add_option("--plan", m_plan,
                     "A plan (as plan check reads it): report whether each board it names has "
                     "its settings, and how many did not answer")
        ->type_name("FILE");
    m_command->add_flag("--probe-tcp", m_probeTcp,
                        "After each scan, try every board's TCP port (as scan --probe-tcp) and "
                        "report whether it took a connection and how long it took");
}

// Prepares everything that can fail, starts the server and then loops over scan, state update and
// publish until stopped. The server hands out the last text published, so scrapes never start a
// scan or wait for one.
int ExporterCommand::Run(CliEnvironment& env) {
    // Everything that can be refused is refused before a request leaves or a port is held.
    std::optional<Plan> plan;
    if (!m_plan.empty()) {
        plan = LoadPlan(env, m_plan);
        if (!plan) return EXIT_USAGE;
    }
    const auto chosen = m_target.ToScanOptions(env);
    if (!chosen) return EXIT_USAGE;
    const ScanOptions& options = *chosen;
    // Both dereferences rely on the validators set in the constructor and on defaults that parse:
    // "30" gives 30000 ms and "24h" gives 86400000 ms.
    const Duration interval = *ParseSpan(m_interval);
    const Duration forgetAfter = *ParseSpan(m_forgetAfter);

    // This text is the reason printed when the environment has no factory; a factory that exists
    // is handed the string for a reason of its own.
    std::string why = "no server of /metrics in this program";
    const std::unique_ptr<MetricsEndpoint> made =
        env.makeMetricsServer ? env.makeMetricsServer(why) : nullptr;
    if (!made) {
        env.err << "quorvane-cli: exporter: " << why << std::endl;
        return EXIT_USAGE;
    }
    MetricsEndpoint& server = *made;
    if (const auto error = server.Bind(*ParseListenAddress(m_listen))) {
        env.err << "quorvane-cli: exporter: " << *error << std::endl;
        return EXIT_USAGE;
    }
    ExporterState state(m_goneAfter, forgetAfter);
    // Published before Start, so that a scrape arriving during the first scan gets the metrics of
    // a state without scans instead of an empty text.
    server.Publish(std::make_shared<const std::string>(RenderExporterMetrics(state, VERSION)));

    ScanStopper stopper;
    std::shared_ptr<void> signals;
    // The handler refers to stopper, so signals is declared after it and is released first when
    // Run returns.
    if (env.catchStopSignals) signals = env.catchStopSignals([&stopper] { stopper.Stop(); });
    server.Start();
    env.err << "quorvane-cli: exporter: serving http://" << m_listen << "/metrics, a scan every "
            << std::chrono::duration<double>(interval).count() << " s" << std::endl;
    // Sent only once the port is bound and the server started, so whatever waits for readiness can
    // scrape straight away.
    if (env.notifyService) env.notifyService("READY=1");

    const auto wallNow = [&env] {
        return env.wallClock ? env.wallClock() : std::chrono::system_clock::now();
    };
    std::vector<NetworkInterface> computer;
    while (!stopper.Stopped()) {
        const TimePoint started = env.clock.Now();
        const ScanOutcome scanned = RunScan(env, options, m_target.verbose, &stopper);
        // A scan cut short by a stop heard only part of the boards: it is not reported.
        if (scanned.result.cancelled || stopper.Stopped()) break;
        const TimePoint ended = env.clock.Now();
        ScanFigures figures;
        // A failed scan is not skipped: it goes into the state with this flag set, and the loop
        // carries on.
        figures.failed = scanned.result.status != 0;
        figures.durationSeconds = std::chrono::duration<double>(ended - started).count();
        figures.replies = scanned.result.boardsKept + scanned.result.boardsNotKept;
        figures.dropped = scanned.result.droppedBySystem;
        std::optional<PlanCheck> check;
        if (plan) {
            // If the interfaces cannot be listed this time, the list from an earlier round is used
            // again; that is why computer lives outside the loop.
            if (env.listInterfaces) computer = env.listInterfaces().value_or(computer);
            check = CheckPlan(*plan, scanned.table, computer);
        }
        std::optional<std::vector<TcpReach>> tcp;
        // The probes run after ended was taken, so their time is not part of the reported scan
        // duration, though it does count towards spent below.
        if (m_probeTcp) tcp = ProbeBoards(env, scanned.table);
        // The state must take in the scan before the next line renders it, or scrapes would lag
        // one scan behind.
        state.Update(scanned.table, figures, {ended, wallNow()}, check, tcp);
        server.Publish(std::make_shared<const std::string>(RenderExporterMetrics(state, VERSION)));
        if (m_target.verbose) {
            std::size_t up = 0;
            for (const auto& [key, board] : state.Boards()) up += board.up ? 1 : 0;
            env.err << "quorvane-cli: exporter: scan " << state.Scans() << ": "
                    << scanned.table.DistinctMacs() << " boards answered, " << up << " up, "
                    << state.Boards().size() - up << " down" << std::endl;
        }
        // The interval runs from start to start: with 30 s and a round of 4 s the sleep is 26 s. A
        // round longer than the interval is followed by the next at once, and missed starts are
        // not made up.
        const Duration spent = std::chrono::duration_cast<Duration>(env.clock.Now() - started);
        if (spent < interval) stopper.Sleep(env.clock, interval - spent);
    }
    // Announced before Stop, which may take a while as it lets requests in flight finish.
    if (env.notifyService) env.notifyService("STOPPING=1");
    server.Stop();
    env.err << "quorvane-cli: exporter: stopped after " << state.Scans()
            << (state.Scans() == 1 ? " scan, " : " scans, ") << state.Boards().size()
            << " boards known" << std::endl;
    // Being stopped is the normal end, so the status is the same however many boards were found.
    return EXIT_FOUND;
}

}  // namespace quorvane::cli
