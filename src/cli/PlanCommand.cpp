// SPDX-License-Identifier: MIT
#include "cli/PlanCommand.h"

#include <cerrno>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/AddressProbe.h"
#include "cli/CommandLog.h"
#include "cli/ProgressLine.h"
#include "cli/ScanRunner.h"
#include "core/discovery/CommandRoute.h"
#include "core/discovery/SendConfiguration.h"
#include "core/formats/BoardFields.h"
#include "core/formats/BoardJson.h"
#include "core/network/ErrorText.h"
#include "core/wire/TextField.h"

namespace quorvane::cli {

enum class RowOutcome { Unchanged, Configured, Unconfirmed, NotFound, Refused };

struct PlanCommand::Outcome {
    RowOutcome kind = RowOutcome::Unchanged;
    std::vector<SettingDifference> differences;  // Unconfirmed: sent (before) and reported (after)
    bool silent = false;                         // Unconfirmed: no reply to the verifying scan
};

namespace {

const char* OutcomeName(RowOutcome kind) {
    switch (kind) {
        case RowOutcome::Unchanged:
            return "unchanged";
        case RowOutcome::Configured:
            return "configured";
        case RowOutcome::Unconfirmed:
            return "unconfirmed";
        case RowOutcome::NotFound:
            return "not_found";
        case RowOutcome::Refused:
            break;
    }
    return "refused";
}

std::string BoardText(const BoardEntry& board) {
    std::string text = FormatMac(6, board.record.mac);
    const std::string serial = FieldBytes(board.record.serialNumber, ENET_SERIAL_LEN);
    if (!serial.empty()) text += " (" + EscapeForDisplay(serial) + ")";
    return text;
}

std::string ChangesText(const std::vector<SettingDifference>& changes) {
    if (changes.empty()) return "unchanged";
    std::string text;
    for (const SettingDifference& c : changes) text += (text.empty() ? "" : ", ") + ChangeText(c);
    return text;
}

// A setting as the board's JSON form writes it (an address as text, DHCP as a bool, the rate
// as a number), so that a report reads like a scan.
nlohmann::ordered_json SettingJson(const SettingField& field, const ConfigSettings& settings) {
    const std::uint8_t noMac[6] = {};
    BoardRecord record = BuildConfigurationCommand(noMac, settings);
    ToReceivedForm(record);
    return BoardFieldByKey(field.key)->json(record);
}

nlohmann::ordered_json BoardJson(const BoardEntry* board) {
    if (!board) return nullptr;
    const nlohmann::ordered_json device = RecordToJson(board->record);
    nlohmann::ordered_json j;
    for (const char* key : {"mac", "serial_number", "device_name", "ip_address"}) j[key] = device[key];
    return j;
}

// One command per board that needs one, on one clock, with pace between them.
struct Sent {
    std::size_t commands = 0;
    std::size_t failed = 0;
    bool setupFailed = false;
};

std::optional<std::string> ReadFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path + ": " + GetErrorText(errno);
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

PlanCommand::PlanCommand(CLI::App& app)
    : CliCommand(app.add_subcommand("plan", "Configure many boards from a CSV plan")) {
    m_command->require_subcommand(1);
    m_check = m_command->add_subcommand(
        "check", "Check a plan's cells, then scan and check it against the boards found");
    m_apply = m_command->add_subcommand(
        "apply", "Send each board of a plan its settings, then verify them all with one scan");
    for (CLI::App* sub : {m_check, m_apply}) {
        sub->add_option("PLAN", m_file,
                        "CSV with a header row: mac or serial_number, and any of ip_address, "
                        "subnet_mask, gateway, dhcp, device_name, tcp_port, baud")
            ->required()
            ->type_name("FILE");
        m_target.AddTo(*sub);
        m_probe.AddTo(*sub);
    }
    m_check->add_flag("--offline", m_offline, "Check the file alone, without scanning");
    m_apply->add_flag("--dry-run", m_dryRun, "Show what each board would get; send nothing");
    m_apply->add_option("--report", m_report, "Write what happened to each row as JSON")
        ->type_name("FILE.json");
    m_apply->add_option("--pace", m_paceMs, "Milliseconds between two commands (default 2)")
        ->type_name("MS")
        ->check(CLI::Range(0, 1000));
    m_apply->add_option("--wait", m_waitSeconds,
                        "Seconds the boards are given before the verifying scan (default 3)")
        ->type_name("SECONDS")
        ->check(CLI::Range(0.0, 600.0));
}

std::optional<Plan> LoadPlan(CliEnvironment& env, const std::string& file) {
    std::string error;
    const std::optional<std::string> text = ReadFile(file, error);
    if (!text) {
        env.err << "quorvane-cli: plan: " << error << std::endl;
        return std::nullopt;
    }
    PlanReadResult read = ReadPlan(*text);
    if (!read.plan.ignoredColumns.empty()) {
        env.err << "quorvane-cli: " << file << ": ignored, no setting:";
        for (const std::string& c : read.plan.ignoredColumns) {
            env.err << (c == read.plan.ignoredColumns.front() ? " " : ", ") << c;
        }
        env.err << std::endl;
    }
    if (!read.problems.empty()) {
        for (const PlanProblem& p : read.problems) env.err << ProblemText(file, p) << '\n';
        env.err << "quorvane-cli: " << file << ": " << read.problems.size()
                << (read.problems.size() == 1 ? " problem" : " problems") << ", nothing sent"
                << std::endl;
        return std::nullopt;
    }
    return std::move(read.plan);
}

int PlanCommand::Run(CliEnvironment& env) {
    const std::optional<Plan> loaded = LoadPlan(env, m_file);
    if (!loaded) return EXIT_USAGE;
    const Plan& plan = *loaded;
    if (m_check->parsed() && m_offline) {
        env.out << m_file << ": " << plan.rows.size() << (plan.rows.size() == 1 ? " row" : " rows")
                << ", every cell valid" << std::endl;
        return EXIT_FOUND;
    }

    const auto chosen = m_target.ToScanOptions(env);
    if (!chosen) return EXIT_USAGE;
    const ScanOptions& options = *chosen;
    const ScanOutcome scanned = RunScan(env, options, m_target.verbose);
    if (scanned.result.status != 0) return EXIT_USAGE;
    const BoardTable& table = scanned.table;
    std::vector<NetworkInterface> computer;
    if (env.listInterfaces) computer = env.listInterfaces().value_or(computer);
    PlanResolution resolution = ResolvePlan(plan, table, computer);
    // Probe the addresses to be given: one a host answers for is a conflict of its row.
    if (ProbePlanAddresses(env, m_probe, resolution, options.targets) != EXIT_FOUND) {
        return EXIT_USAGE;
    }
    if (!resolution.conflicts.empty()) return Refuse(env, plan, resolution);
    if (m_check->parsed()) return Check(env, plan, resolution);
    if (m_dryRun) return DryRun(env, plan, resolution);
    return Apply(env, plan, resolution, options);
}

int PlanCommand::Refuse(CliEnvironment& env, const Plan& plan,
                        const PlanResolution& resolution) const {
    env.err << "quorvane-cli: " << m_file << ": the plan is refused, nothing was sent:\n";
    for (const PlanConflict& c : resolution.conflicts) env.err << "  " << c.text << '\n';
    env.err << std::flush;
    if (m_apply->parsed() && m_report) {
        std::vector<Outcome> outcomes(resolution.rows.size());
        for (Outcome& o : outcomes) o.kind = RowOutcome::Refused;
        WriteReport(env, plan, resolution, outcomes);
    }
    return EXIT_USAGE;
}

int PlanCommand::Check(CliEnvironment& env, const Plan& plan,
                       const PlanResolution& resolution) const {
    std::size_t toChange = 0;
    for (const ResolvedRow& r : resolution.rows) toChange += r.NeedsCommand() ? 1 : 0;
    env.out << m_file << ": " << plan.rows.size() << (plan.rows.size() == 1 ? " row" : " rows")
            << ", " << plan.rows.size() - resolution.notFound << " boards found, " << toChange
            << " to change, " << resolution.notFound << " not found" << std::endl;
    for (const ResolvedRow& r : resolution.rows) {
        if (!r.Found()) {
            env.err << m_file << ":" << r.row->line << ": no board with "
                    << RowIdentity(plan, *r.row) << " answered" << '\n';
        }
    }
    env.err << std::flush;
    return resolution.notFound == 0 ? EXIT_FOUND : EXIT_NOT_FOUND;
}

int PlanCommand::DryRun(CliEnvironment& env, const Plan& plan,
                        const PlanResolution& resolution) const {
    for (const ResolvedRow& r : resolution.rows) {
        env.out << "line " << r.row->line << ": ";
        if (!r.Found()) {
            env.out << RowIdentity(plan, *r.row) << ": not found\n";
            continue;
        }
        env.out << BoardText(*r.board) << ": " << ChangesText(r.changes) << '\n';
    }
    env.out << std::flush;
    return resolution.notFound == 0 ? EXIT_FOUND : EXIT_NOT_FOUND;
}

int PlanCommand::Apply(CliEnvironment& env, const Plan& plan, const PlanResolution& resolution,
                       const ScanOptions& options) const {
    std::size_t toSend = 0;
    for (const ResolvedRow& r : resolution.rows) toSend += r.NeedsCommand() ? 1 : 0;

    ProgressLine progress(env.err, env.clock, env.errIsTerminal);
    CommandLog log(env, m_target.verbose, [&progress] { progress.Clear(); });
    Sent sent;
    CancelToken never;
    for (const ResolvedRow& r : resolution.rows) {
        if (!r.NeedsCommand()) continue;
        if (sent.commands > 0 && m_paceMs > 0) env.clock.Sleep(Duration{m_paceMs}, never);
        const std::shared_ptr<UdpTransport> transport = env.makeTransport();
        const SendStatus status = SendConfiguration(
            *transport, RouteCommand(*r.board, options.targets),
            BuildConfigurationCommand(r.board->record.mac, r.wanted),
            [&log](LogLevel level, const std::string& text) { log.Writer().Log(level, text); });
        if (status == SendStatus::SetupFailed) return EXIT_USAGE;
        ++sent.commands;
        if (status == SendStatus::SendFailed) ++sent.failed;
        progress.Show("Sending: " + std::to_string(sent.commands) + " of " +
                          std::to_string(toSend) + " commands",
                      sent.commands == toSend);
    }
    progress.Clear();

    std::vector<Outcome> outcomes(resolution.rows.size());
    if (sent.commands > 0) {
        const auto wait = Duration{static_cast<long long>(std::llround(m_waitSeconds * 1000.0))};
        env.clock.Sleep(wait, never);
        const ScanOutcome after = RunScan(env, options, m_target.verbose);
        if (after.result.status != 0) return EXIT_USAGE;
        const BoardTable& verified = after.table;
        for (std::size_t i = 0; i < resolution.rows.size(); ++i) {
            const ResolvedRow& r = resolution.rows[i];
            if (!r.NeedsCommand()) continue;
            const std::vector<const BoardEntry*> now = verified.Find(r.board->Mac());
            Outcome& o = outcomes[i];
            if (now.empty()) {
                o.kind = RowOutcome::Unconfirmed;
                o.silent = true;
                continue;
            }
            o.differences = CompareSettings(r.wanted, SettingsOf(now.front()->record),
                                            CheckedFields(r.row->given, r.wanted.dhcp));
            o.kind = o.differences.empty() ? RowOutcome::Configured : RowOutcome::Unconfirmed;
        }
    }
    std::size_t counts[5] = {};
    for (std::size_t i = 0; i < resolution.rows.size(); ++i) {
        if (!resolution.rows[i].Found()) outcomes[i].kind = RowOutcome::NotFound;
        ++counts[static_cast<int>(outcomes[i].kind)];
    }

    // The table: a line per row, the differences of an unconfirmed one under it.
    for (std::size_t i = 0; i < resolution.rows.size(); ++i) {
        const ResolvedRow& r = resolution.rows[i];
        const Outcome& o = outcomes[i];
        env.out << "line " << r.row->line << "  "
                << (r.Found() ? BoardText(*r.board) : RowIdentity(plan, *r.row)) << "  "
                << OutcomeName(o.kind);
        if (o.kind == RowOutcome::Configured || o.kind == RowOutcome::Unconfirmed) {
            env.out << "  " << ChangesText(r.changes);
        }
        env.out << '\n';
        if (o.silent) env.out << "    the board did not answer the verifying scan\n";
        for (const SettingDifference& d : o.differences) {
            env.out << "    " << d.field->key << ": sent " << d.before << ", board reports "
                    << d.after << '\n';
        }
    }
    env.out << resolution.rows.size() << " rows: " << counts[1] << " configured, " << counts[0]
            << " unchanged, " << counts[2] << " unconfirmed, " << counts[3] << " not found; "
            << sent.commands << (sent.commands == 1 ? " command" : " commands") << " sent"
            << std::endl;
    if (m_report && !WriteReport(env, plan, resolution, outcomes)) return EXIT_USAGE;
    if (counts[2] > 0) return EXIT_NOT_CONFIRMED;
    if (counts[3] > 0) return EXIT_NOT_FOUND;
    return EXIT_FOUND;
}

bool PlanCommand::WriteReport(CliEnvironment& env, const Plan& plan,
                              const PlanResolution& resolution,
                              const std::vector<Outcome>& outcomes) const {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    nlohmann::ordered_json summary;
    for (const RowOutcome kind : {RowOutcome::Configured, RowOutcome::Unchanged,
                                  RowOutcome::Unconfirmed, RowOutcome::NotFound,
                                  RowOutcome::Refused}) {
        summary[OutcomeName(kind)] = 0;
    }
    for (std::size_t i = 0; i < resolution.rows.size(); ++i) {
        const ResolvedRow& r = resolution.rows[i];
        const Outcome& o = outcomes[i];
        nlohmann::ordered_json row;
        row["line"] = r.row->line;
        row["asked"] = RowIdentity(plan, *r.row);
        row["board"] = BoardJson(r.board);
        nlohmann::ordered_json changes = nlohmann::ordered_json::object();
        for (const SettingDifference& c : r.changes) {
            changes[c.field->key] = {{"from", SettingJson(*c.field, r.current)},
                                     {"to", SettingJson(*c.field, r.wanted)}};
        }
        row["changes"] = std::move(changes);
        row["outcome"] = OutcomeName(o.kind);
        if (o.kind == RowOutcome::Unconfirmed) {
            if (o.silent) {
                row["differences"] = nullptr;
                row["reason"] = "the board did not answer the verifying scan";
            } else {
                nlohmann::ordered_json differences = nlohmann::ordered_json::object();
                for (const SettingDifference& d : o.differences) {
                    differences[d.field->key] = {{"sent", d.before}, {"reported", d.after}};
                }
                row["differences"] = std::move(differences);
            }
        }
        if (o.kind == RowOutcome::Refused) {
            nlohmann::ordered_json why = nlohmann::ordered_json::array();
            for (const PlanConflict& c : resolution.conflicts) {
                for (const std::size_t line : c.lines) {
                    if (line == r.row->line) why.push_back(c.text);
                }
            }
            row["conflicts"] = std::move(why);
        }
        summary[OutcomeName(o.kind)] = summary[OutcomeName(o.kind)].get<int>() + 1;
        rows.push_back(std::move(row));
    }
    nlohmann::ordered_json report;
    report["plan"] = m_file;
    report["rows"] = std::move(rows);
    report["summary"] = std::move(summary);
    std::ofstream out(*m_report, std::ios::binary | std::ios::trunc);
    out << report.dump(2) << '\n';
    out.close();
    if (!out) {
        env.err << "quorvane-cli: plan: cannot write the report " << *m_report << ": "
                << GetErrorText(errno) << std::endl;
        return false;
    }
    return true;
}

}  // namespace quorvane::cli
