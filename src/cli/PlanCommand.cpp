// SPDX-License-Identifier: MIT
#include "cli/PlanCommand.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "cli/AddressProbe.h"
#include "cli/CommandLog.h"
#include "cli/OptionValidators.h"
#include "cli/ProgressLine.h"
#include "cli/ScanRunner.h"
#include "core/discovery/CommandRoute.h"
#include "core/discovery/SendConfiguration.h"
#include "core/formats/BoardFields.h"
#include "core/formats/BoardJson.h"
#include "core/network/ErrorText.h"
#include "core/wire/DecimalNumber.h"
#include "core/wire/Ipv4.h"
#include "core/wire/TextField.h"

namespace quorvane::cli {

// What became of a row. The last three belong to a run that did not get to its end, or to a
// command that could not leave.
enum class RowOutcome {
    Unchanged,
    Configured,
    // The command left, but the verifying scan did not show the wanted settings: no answer, two
    // answers for the MAC, or different values.
    Unconfirmed,
    NotFound,
    // One conflict refuses the whole plan, so rows without a conflict of their own get this too.
    Refused,
    Sent,        // the command left; the run ended before the board could be checked
    SendFailed,  // the command could not leave through any target
    NotSent,     // the run ended before the row's turn
};

struct PlanCommand::Outcome {
    RowOutcome kind = RowOutcome::Unchanged;
    // Unconfirmed: what the board reports, and the fields in which it differs from what was sent.
    std::optional<ConfigSettings> reported;
    // In these, before is the value sent and after the value the board reports.
    std::vector<SettingDifference> differences;
    std::string reason;  // Unconfirmed without a report: why
};

// One run of apply: each row's outcome as it stands, and how the run ended.
struct PlanCommand::ApplyRun {
    // Completed is also the state of a run still going on, which GoesOn tests. Interrupted comes
    // from a stop signal, Failed from Fail, and Refused from a plan with conflicts, for which no
    // command is tried.
    enum class Ending { Completed, Interrupted, Failed, Refused };

    // Entry i belongs to row i of the resolution, whatever order the commands are sent in.
    std::vector<Outcome> outcomes;
    std::size_t commandsSent = 0;  // commands that left through at least one target
    bool ambiguous = false;        // a board's MAC answered twice in the verifying scan
    // Addresses that a board of the plan shares with another in the verifying scan, as text.
    std::vector<std::string> sharedAddresses;
    Ending ending = Ending::Completed;
    std::string failure;  // Failed: what failed

    bool GoesOn() const { return ending == Ending::Completed; }
    // Keeps the first ending: an error after an interruption does not replace it, nor does a
    // second error replace the first one's text.
    void Fail(std::string why) {
        if (!GoesOn()) return;
        ending = Ending::Failed;
        failure = std::move(why);
    }
};

namespace {

// The rows of each outcome.
struct OutcomeCounts {
    std::size_t unchanged = 0;
    std::size_t configured = 0;
    std::size_t unconfirmed = 0;
    std::size_t notFound = 0;
    std::size_t refused = 0;
    std::size_t sent = 0;
    std::size_t sendFailed = 0;
    std::size_t notSent = 0;

    void Add(RowOutcome kind) { ++Of(kind); }
    // Returns a reference so that Add can count through it. The switch has no default, which lets
    // a compiler warn when a new outcome is not handled; NotSent leaves it by the break.
    std::size_t& Of(RowOutcome kind) {
        switch (kind) {
            case RowOutcome::Unchanged:
                return unchanged;
            case RowOutcome::Configured:
                return configured;
            case RowOutcome::Unconfirmed:
                return unconfirmed;
            case RowOutcome::NotFound:
                return notFound;
            case RowOutcome::Refused:
                return refused;
            case RowOutcome::Sent:
                return sent;
            case RowOutcome::SendFailed:
                return sendFailed;
            case RowOutcome::NotSent:
                break;
        }
        return notSent;
    }
};

// Gives the order of the report's summary. Each outcome has to be listed: WriteReport starts the
// listed ones at 0 and later reads the count back as an int, which throws for a key that was never
// set.
constexpr RowOutcome ALL_OUTCOMES[] = {
    RowOutcome::Configured, RowOutcome::Unchanged, RowOutcome::Unconfirmed, RowOutcome::NotFound,
    RowOutcome::Refused,    RowOutcome::Sent,      RowOutcome::SendFailed,  RowOutcome::NotSent,
};

// The names appear both in the printed table and in the JSON report, so a change here also reaches
// programs that read the report.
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
            return "refused";
        case RowOutcome::Sent:
            return "sent";
        case RowOutcome::SendFailed:
            return "send_failed";
        case RowOutcome::NotSent:
            break;
    }
    return "not_sent";
}

// Whether a row's line lists what its command changes.
bool ShowsChanges(RowOutcome kind) {
    return kind != RowOutcome::Unchanged && kind != RowOutcome::NotFound &&
           kind != RowOutcome::Refused;
}

// The plan's file, open for reading; nothing, with the reason, when it cannot be read.
std::unique_ptr<std::ifstream> OpenPlan(const std::string& path, std::string& error) {
    struct stat st {};
    // On Linux a directory can be opened as a stream and fails only when read, so it is recognized
    // first. If stat itself fails, the opening below reports the reason.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = "cannot read " + path + ": " + GetErrorText(EISDIR);
        return nullptr;
    }
    auto in = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*in) {
        error = "cannot read " + path + ": " + GetErrorText(errno);
        return nullptr;
    }
    return in;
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
    // The settings are packed into a command for an all-zero MAC and brought to the form of a
    // received record, so that the writer used for scanned boards can be applied to them. The MAC
    // does not matter, as only the field asked for is read. A key of SettingField must also be
    // known to BoardFieldByKey, whose result is used untested.
    const std::uint8_t noMac[6] = {};
    BoardRecord record = BuildConfigurationCommand(noMac, settings);
    ToReceivedForm(record);
    return BoardFieldByKey(field.key)->json(record);
}

nlohmann::ordered_json BoardJson(const BoardEntry* board) {
    // A row without a board gets a JSON null, not an empty object.
    if (!board) return nullptr;
    const nlohmann::ordered_json device = RecordToJson(board->record);
    nlohmann::ordered_json j;
    for (const char* key : {"mac", "serial_number", "device_name", "ip_address"}) j[key] = device[key];
    return j;
}

}  // namespace

PlanCommand::PlanCommand(CLI::App& app)
    : CliCommand(app.add_subcommand("plan", "Configure many boards from a CSV plan")) {
    // Exactly one subcommand must be given, so Run can take a run that is not check to be apply.
    m_command->require_subcommand(1);
    m_check = m_command->add_subcommand(
        "check", "Check a plan's cells, then scan and check it against the boards found");
    m_apply = m_command->add_subcommand(
        "apply", "Send each board of a plan its settings, then verify them all with one scan");
    // Both subcommands write to the same members. That works because only one of them is parsed in
    // a run.
    for (CLI::App* sub : {m_check, m_apply}) {
        sub->add_option("PLAN", m_file,
                        "CSV with a header row: mac or serial_number, and any of ip_address, "
                        "subnet_mask, gateway, dhcp, device_name, tcp_port, baud")
            ->required()
            ->type_name("FILE");
        m_target.AddTo(*sub);
        // The scan that finds a plan's boards listens the whole time-out: a board that
        // answers late must still count in the conflict check, so no rule may end it early.
        sub->remove_option(sub->get_option("--expect"));
        sub->remove_option(sub->get_option("--quiet"));
        m_probe.AddTo(*sub);
    }
    m_check->add_flag("--offline", m_offline, "Check the file alone, without scanning");
    m_apply->add_flag("--dry-run", m_dryRun, "Show what each board would get; send nothing");
    m_apply->add_option("--report", m_report, "Write what happened to each row as JSON")
        ->type_name("FILE.json");
    m_apply->add_option("--pace", m_pace, "Milliseconds between two commands (default 2)")
        ->type_name("MS")
        ->check(DecimalValidator(0, 1000));
    m_apply
        ->add_option("--wait", m_wait,
                     "Seconds the boards are given before the verifying scan (default 3)")
        ->type_name("SECONDS")
        ->check(SecondsValidator(0, 600));
}

// Goes from the cheapest check to the costliest: the file, its cells, the report's path, the scan,
// the probe and the conflicts. Only when all of these pass does control reach Check, DryRun or
// Apply, so a failure up to there means that no configuration command was sent.
int PlanCommand::Run(CliEnvironment& env) {
    // Cleared at the start of a run and set by Send as soon as a command has left.
    m_sentAnything = false;
    std::string error;
    const std::unique_ptr<std::ifstream> file = OpenPlan(m_file, error);
    if (!file) {
        ProgramError(env) << "plan: " << error << std::endl;
        return EXIT_USAGE;
    }
    const PlanReadResult read = ReadPlan(*file);
    // A read error halfway looks like the end of the file to the reader, and a cut-off plan could
    // pass as a shorter valid one. The stream is therefore asked after the reading.
    if (file->bad()) {
        ProgramError(env) << "plan: cannot read " << m_file << ": " << GetErrorText(errno)
                          << std::endl;
        return EXIT_USAGE;
    }
    if (!read.plan.ignoredColumns.empty()) {
        ProgramError(env) << EscapeUtf8ForDisplay(m_file) << ": ignored, no setting:";
        for (const std::string& c : read.plan.ignoredColumns) {
            env.err << (c == read.plan.ignoredColumns.front() ? " " : ", ")
                    << EscapeUtf8ForDisplay(c);
        }
        env.err << std::endl;
    }
    // The problems are all printed, not just the first, so the user can correct the file in one
    // go.
    if (!read.problems.empty()) {
        for (const PlanProblem& p : read.problems) env.err << ProblemText(m_file, p) << '\n';
        ProgramError(env) << EscapeUtf8ForDisplay(m_file) << ": " << read.problems.size()
                          << (read.problems.size() == 1 ? " problem" : " problems")
                          << ", nothing sent" << std::endl;
        return EXIT_USAGE;
    }
    const Plan& plan = read.plan;
    // Ends before the scan options are even built, so an offline check depends on nothing but the
    // file.
    if (m_check->parsed() && m_offline) {
        env.out << m_file << ": " << plan.rows.size() << (plan.rows.size() == 1 ? " row" : " rows")
                << ", every cell valid" << std::endl;
        return EXIT_FOUND;
    }

    const auto chosen = m_target.ToScanOptions(env);
    if (!chosen) return EXIT_USAGE;
    // A report that cannot be written is found now, not after the boards took their commands.
    if (m_apply->parsed() && m_report) {
        if (const auto why = m_reportFile.Prepare(*m_report)) {
            ProgramError(env) << "plan: " << *why << "; nothing sent" << std::endl;
            return EXIT_USAGE;
        }
    }
    // The same options serve the first scan, the choice of the route for a command and the
    // verifying scan, so the boards are looked for again where they were found.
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
    // Comes before the three ways to go on, so check and a dry run refuse exactly the plans that a
    // real run would refuse.
    if (!resolution.conflicts.empty()) return Refuse(env, plan, resolution);
    if (m_check->parsed()) return Check(env, plan, resolution);
    if (m_dryRun) return DryRun(env, plan, resolution);
    return Apply(env, plan, resolution, options);
}

int PlanCommand::Refuse(CliEnvironment& env, const Plan& plan, const PlanResolution& resolution) {
    ProgramError(env) << EscapeUtf8ForDisplay(m_file)
                      << ": the plan is refused, nothing was sent:\n";
    // A conflict names board texts and cells: shown as the table shows a board's text.
    for (const PlanConflict& c : resolution.conflicts) {
        env.err << "  " << EscapeUtf8ForDisplay(c.text) << '\n';
    }
    env.err << std::flush;
    // Prepare is called only for apply with --report, so a refused check writes no report.
    if (m_reportFile.Prepared()) {
        ApplyRun run;
        run.ending = ApplyRun::Ending::Refused;
        run.outcomes.resize(resolution.rows.size());
        for (Outcome& o : run.outcomes) o.kind = RowOutcome::Refused;
        WriteReport(env, plan, resolution, run);
    }
    return EXIT_USAGE;
}

int PlanCommand::Check(CliEnvironment& env, const Plan& plan,
                       const PlanResolution& resolution) const {
    std::size_t toChange = 0;
    for (const ResolvedRow& r : resolution.rows) toChange += r.NeedsCommand() ? 1 : 0;
    // For ten rows with two boards missing and five to change this prints 10 rows, 8 boards found,
    // 5 to change, 2 not found. The boards already set as wanted are not counted separately.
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
    // Changes still to be made do not affect the status; only missing boards do.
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
        // The changes come from the same resolution that Apply would send from, so the text shows
        // what a real run would change with the boards in this state.
        env.out << BoardText(*r.board) << ": " << ChangesText(r.changes) << '\n';
    }
    env.out << std::flush;
    return resolution.notFound == 0 ? EXIT_FOUND : EXIT_NOT_FOUND;
}

// Runs the three phases in order and lets Report judge the result. The outcomes move forward only:
// NotSent becomes Sent or SendFailed in Send, and Verify turns Sent into Configured or
// Unconfirmed. A phase that is cut short thus leaves rows in a state that is true as it stands.
int PlanCommand::Apply(CliEnvironment& env, const Plan& plan, const PlanResolution& resolution,
                       const ScanOptions& options) {
    ApplyRun run;
    run.outcomes.resize(resolution.rows.size());
    for (std::size_t i = 0; i < resolution.rows.size(); ++i) {
        const ResolvedRow& r = resolution.rows[i];
        // NotSent is the starting point of a row with a command to send, so rows whose turn never
        // comes need no further handling.
        run.outcomes[i].kind = !r.Found()         ? RowOutcome::NotFound
                               : r.NeedsCommand() ? RowOutcome::NotSent
                                                  : RowOutcome::Unchanged;
    }
    // SIGINT and SIGTERM are taken before the first command, so that neither can end the run
    // without saying what was sent.
    ScanStopper stopper;
    // Declared after stopper and so destroyed before it. The order matters because the callback
    // holds a reference to stopper.
    std::shared_ptr<void> signals;
    if (env.catchStopSignals) {
        signals = env.catchStopSignals([&stopper] { stopper.Stop(); });
        if (!signals) {
            ProgramError(env) << "plan: SIGINT and SIGTERM cannot be taken (no thread can be "
                                 "started); nothing sent"
                              << std::endl;
            return EXIT_USAGE;
        }
    }
    // An exception must not skip Report, since the user has to learn which commands had already
    // left. bad_alloc is caught first because it is itself a std::exception.
    try {
        Send(env, resolution, options, stopper, run);
        // Without a command sent there is nothing to wait for or verify, so a plan whose boards
        // are all unchanged ends at once.
        if (run.GoesOn() && run.commandsSent > 0) Wait(env, stopper, run);
        if (run.GoesOn() && run.commandsSent > 0) Verify(env, resolution, options, stopper, run);
    } catch (const std::bad_alloc&) {
        run.Fail("out of memory");
    } catch (const std::exception& e) {
        run.Fail(std::string("internal failure: ") + e.what());
    }
    return Report(env, plan, resolution, run);
}

void PlanCommand::Send(CliEnvironment& env, const PlanResolution& resolution,
                       const ScanOptions& options, ScanStopper& stopper, ApplyRun& run) {
    std::size_t toSend = 0;
    for (const ResolvedRow& r : resolution.rows) toSend += r.NeedsCommand() ? 1 : 0;
    // The validator of --pace allows 0 to 1000, the same limit as here, so the result is used
    // untested.
    const Duration pace{static_cast<long long>(*ParseDecimal(m_pace, 1000))};

    ProgressLine progress(env.err, env.clock, env.errIsTerminal);
    // The progress line is cleared before log lines are written, so that the two do not run into
    // each other on a terminal.
    CommandLog log(env, m_target.verbose, [&progress] { progress.Clear(); });
    std::size_t tried = 0;
    // SendOrder yields indexes into the rows, so i finds both the row and its outcome although the
    // commands may leave in another order than the file's.
    for (const std::size_t i : SendOrder(resolution)) {
        const ResolvedRow& r = resolution.rows[i];
        // The pause lies between two commands, so none comes before the first. The stop is tested
        // after it: a signal during the pause keeps the next command from leaving.
        if (tried > 0 && pace > Duration{0}) stopper.Sleep(env.clock, pace);
        if (stopper.Stopped()) {
            run.ending = ApplyRun::Ending::Interrupted;
            break;
        }
        const std::shared_ptr<UdpTransport> transport = env.makeTransport();
        const SendStatus status = SendConfiguration(
            *transport, RouteCommand(*r.board, options.targets),
            BuildConfigurationCommand(r.board->record.mac, r.wanted),
            [&log](LogLevel level, const std::string& text) { log.Writer().Log(level, text); });
        // A failed setup ends the run, and the row stays NotSent because no command was tried. Any
        // other failure marks only its own row, and the loop goes on to the next board.
        if (status == SendStatus::SetupFailed) {
            run.Fail("a socket for the next command could not be set up");
            break;
        }
        ++tried;
        if (status == SendStatus::Sent) {
            run.outcomes[i].kind = RowOutcome::Sent;
            ++run.commandsSent;
            m_sentAnything = true;
        } else {
            run.outcomes[i].kind = RowOutcome::SendFailed;
        }
        progress.Show(
            "Sending: " + std::to_string(tried) + " of " + std::to_string(toSend) + " commands",
            tried == toSend);
    }
    progress.Clear();
}

void PlanCommand::Wait(CliEnvironment& env, ScanStopper& stopper, ApplyRun& run) const {
    // The second argument allows zero, so "--wait 0" means no wait at all and is not raised to 1
    // ms.
    stopper.Sleep(env.clock, SecondsOf(m_wait, true));
    if (stopper.Stopped()) run.ending = ApplyRun::Ending::Interrupted;
}

void PlanCommand::Verify(CliEnvironment& env, const PlanResolution& resolution,
                         const ScanOptions& options, ScanStopper& stopper, ApplyRun& run) const {
    const ScanOutcome after = RunScan(env, options, m_target.verbose, &stopper);
    // Tested before the scan's status and before its table is used: a scan cut short may lack
    // boards that are there, and they would be called unconfirmed. The rows stay Sent instead.
    if (stopper.Stopped()) {
        run.ending = ApplyRun::Ending::Interrupted;
        return;
    }
    if (after.result.status != 0) {
        run.Fail("the verifying scan failed");
        return;
    }
    const BoardTable& verified = after.table;
    for (std::size_t i = 0; i < resolution.rows.size(); ++i) {
        const ResolvedRow& r = resolution.rows[i];
        Outcome& o = run.outcomes[i];
        // Only rows whose command left are judged; unchanged, missing and failed ones keep their
        // outcome.
        if (o.kind != RowOutcome::Sent) continue;
        // The board is looked up by MAC, because its address may be the very thing the command
        // changed.
        const std::vector<const BoardEntry*> now = verified.Find(r.board->Mac());
        // Unconfirmed is assumed first and replaced only when the comparison finds no difference,
        // so the early exits need to add just a reason.
        o.kind = RowOutcome::Unconfirmed;
        if (now.empty()) {
            o.reason = "the board did not answer the verifying scan";
            continue;
        }
        if (now.size() > 1) {
            // Which of them took the command cannot be told: as configure, a conflict.
            o.reason = AmbiguousMacText(now.size(), r.board->Mac()) + " in the verifying scan";
            run.ambiguous = true;
            continue;
        }
        o.reported = SettingsOf(now.front()->record);
        // The comparison is limited to the fields CheckedFields picks from what the row gave and
        // the DHCP setting wanted, so a difference elsewhere does not count against the board.
        o.differences =
            CompareSettings(r.wanted, *o.reported, CheckedFields(r.row->given, r.wanted.dhcp));
        if (o.differences.empty()) o.kind = RowOutcome::Configured;
    }
    // A board that ignored its command can keep the address another board of the plan took.
    std::set<std::string> planned;
    for (std::size_t i = 0; i < resolution.rows.size(); ++i) {
        const Outcome& o = run.outcomes[i];
        // After the loop above these two kinds are exactly the rows whose command left.
        if (o.kind == RowOutcome::Configured || o.kind == RowOutcome::Unconfirmed) {
            planned.insert(FormatMac(6, resolution.rows[i].board->record.mac));
        }
    }
    std::map<Ipv4Address, std::set<std::string>> holders;
    for (const BoardEntry& e : verified.Entries()) {
        // A set of MACs counts a board once even if the table lists it more than once. Address 0
        // is left out, as boards without an address do not conflict with one another.
        if (e.record.ipAddress != 0) holders[e.record.ipAddress].insert(FormatMac(6, e.record.mac));
    }
    for (const auto& [address, macs] : holders) {
        if (macs.size() < 2) continue;
        const auto inPlan = [&planned](const std::string& mac) { return planned.count(mac) > 0; };
        // An address shared only by boards that got no command is no result of this run and is not
        // reported. One board that took part is enough, even if the other holder is not in the
        // plan.
        if (std::none_of(macs.begin(), macs.end(), inPlan)) continue;
        std::string text = "the address " + AddressToText(address) + " is held by " +
                           std::to_string(macs.size()) + " boards:";
        // The set is sorted and has no duplicates, so only its first MAC equals *begin and gets
        // the space; the others get a comma.
        for (const std::string& mac : macs) text += (mac == *macs.begin() ? " " : ", ") + mac;
        run.sharedAddresses.push_back(std::move(text));
    }
}

// Prints the table to stdout and the failures to stderr, writes the JSON report if one was asked
// for, and derives the exit status last, since a report that cannot be written changes it.
int PlanCommand::Report(CliEnvironment& env, const Plan& plan, const PlanResolution& resolution,
                        const ApplyRun& run) {
    OutcomeCounts counts;
    for (const Outcome& o : run.outcomes) counts.Add(o.kind);

    // The table: a line per row, the differences of an unconfirmed one under it.
    for (std::size_t i = 0; i < resolution.rows.size(); ++i) {
        const ResolvedRow& r = resolution.rows[i];
        const Outcome& o = run.outcomes[i];
        env.out << "line " << r.row->line << "  "
                << (r.Found() ? BoardText(*r.board) : RowIdentity(plan, *r.row)) << "  "
                << OutcomeName(o.kind);
        if (ShowsChanges(o.kind)) env.out << "  " << ChangesText(r.changes);
        env.out << '\n';
        // Verify sets a reason or differences only on rows that end as unconfirmed, so the other
        // rows print a single line.
        if (!o.reason.empty()) env.out << "    " << o.reason << '\n';
        for (const SettingDifference& d : o.differences) {
            env.out << "    " << d.field->key << ": sent " << d.before << ", board reports "
                    << d.after << '\n';
        }
    }
    env.out << resolution.rows.size() << " rows: " << counts.configured << " configured, "
            << counts.unchanged << " unchanged, " << counts.unconfirmed << " unconfirmed, "
            << counts.notFound << " not found";
    // These three counts belong to runs that did not go as planned and are shown only when they
    // are not zero.
    if (counts.sent > 0) env.out << ", " << counts.sent << " sent and not verified";
    if (counts.sendFailed > 0) env.out << ", " << counts.sendFailed << " could not be sent";
    if (counts.notSent > 0) env.out << ", " << counts.notSent << " not sent";
    env.out << "; " << run.commandsSent << (run.commandsSent == 1 ? " command" : " commands")
            << " sent" << std::endl;

    const std::string already =
        run.commandsSent == 0
            ? std::string("nothing was sent")
            : std::to_string(run.commandsSent) +
                  (run.commandsSent == 1 ? " configuration command was"
                                         : " configuration commands were") +
                  " already sent (the rows marked sent); those boards may have taken them";
    for (const std::string& shared : run.sharedAddresses) {
        ProgramError(env) << "plan: after the commands, " << shared << std::endl;
    }
    if (run.ending == ApplyRun::Ending::Interrupted) {
        env.err << "Interrupted: " << already << std::endl;
    } else if (run.ending == ApplyRun::Ending::Failed) {
        ProgramError(env) << "plan: " << run.failure << "; " << already << std::endl;
    }
    // Without a prepared report file this is true, so a missing --report never counts as a
    // failure.
    const bool reported = !m_reportFile.Prepared() || WriteReport(env, plan, resolution, run);

    // The order of these tests is their priority. An interruption after three commands gives
    // EXIT_SENT_UNFINISHED, because boards may have changed; one before the first command gives
    // EXIT_INTERRUPTED.
    if (run.commandsSent > 0 && (!run.GoesOn() || !reported)) return EXIT_SENT_UNFINISHED;
    if (run.ending == ApplyRun::Ending::Interrupted) return EXIT_INTERRUPTED;
    if (!run.GoesOn() || !reported) return EXIT_USAGE;
    // If no command could leave, nothing has changed on the boards and the run counts as failed.
    // If some left and others did not, the test further down gives EXIT_NOT_CONFIRMED.
    if (run.commandsSent == 0 && counts.sendFailed > 0) return EXIT_USAGE;
    // Must precede the test for unconfirmed rows: an ambiguous row is unconfirmed as well, so the
    // later status would otherwise hide this one.
    if (run.ambiguous) return EXIT_AMBIGUOUS;
    if (counts.unconfirmed > 0 || counts.sendFailed > 0 || !run.sharedAddresses.empty()) {
        return EXIT_NOT_CONFIRMED;
    }
    // Missing boards decide the status only when the boards that were sent a command are
    // confirmed.
    if (counts.notFound > 0) return EXIT_NOT_FOUND;
    return EXIT_FOUND;
}

// Serves both a finished run and a refused plan. Returns false after printing the reason when the
// file cannot be written; Report turns that into its status, while Refuse can ignore it because it
// returns EXIT_USAGE anyway.
bool PlanCommand::WriteReport(CliEnvironment& env, const Plan& plan,
                              const PlanResolution& resolution, const ApplyRun& run) {
    // Created as an array so that it would be written as [] and not as null without rows; changes
    // below is created as an object for the same reason.
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    nlohmann::ordered_json summary;
    for (const RowOutcome kind : ALL_OUTCOMES) summary[OutcomeName(kind)] = 0;
    for (std::size_t i = 0; i < resolution.rows.size(); ++i) {
        const ResolvedRow& r = resolution.rows[i];
        const Outcome& o = run.outcomes[i];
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
            // Null says that no single board's settings could be read back, and the reason tells
            // why. Otherwise the object lists at least one field, as a row without differences
            // would be configured.
            if (!o.reported) {
                row["differences"] = nullptr;
                row["reason"] = o.reason;
            } else {
                // In the scan's form, as the changes are.
                nlohmann::ordered_json differences = nlohmann::ordered_json::object();
                for (const SettingDifference& d : o.differences) {
                    differences[d.field->key] = {{"sent", SettingJson(*d.field, r.wanted)},
                                                 {"reported", SettingJson(*d.field, *o.reported)}};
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
    report["commands_sent"] = run.commandsSent;
    report["address_conflicts"] = run.sharedAddresses;
    // A failed run has the failure's own text here, so a program reading the report must take any
    // value but the three fixed words as a failure.
    report["ending"] = run.ending == ApplyRun::Ending::Completed     ? "completed"
                       : run.ending == ApplyRun::Ending::Interrupted ? "interrupted"
                       : run.ending == ApplyRun::Ending::Refused     ? "refused"
                                                                     : run.failure;
    if (const auto why = m_reportFile.Commit(report.dump(2) + '\n')) {
        ProgramError(env) << "plan: " << *why << std::endl;
        return false;
    }
    return true;
}

}  // namespace quorvane::cli
