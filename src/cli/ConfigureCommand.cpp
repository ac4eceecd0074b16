// SPDX-License-Identifier: MIT
#include "cli/ConfigureCommand.h"

#include <algorithm>
#include <new>

#include "cli/AddressProbe.h"
#include "cli/BoardLookup.h"
#include "cli/CommandLog.h"
#include "cli/ScanRunner.h"
#include "cli/SettingFields.h"
#include "core/discovery/CommandRoute.h"

namespace quorvane::cli {

namespace {

using Difference = SettingDifference;

// Whether a value was given for any field that pick selects.
template <class Pick>
bool AnyGiven(const GivenValues& given, Pick pick) {
    // given runs parallel to SettingFields(): entry i holds the value typed for field i, or
    // nothing.
    for (std::size_t i = 0; i < SettingFields().size(); ++i) {
        if (given[i] && pick(SettingFields()[i])) return true;
    }
    return false;
}

// "--ip, --mask, ... or --baud"
std::string OptionList() {
    std::string list;
    const std::size_t count = SettingFields().size();
    for (std::size_t i = 0; i < count; ++i) {
        // Commas part the options up to the last, which gets " or ": three options read "a, b or
        // c".
        if (i > 0) list += i + 1 < count ? ", " : " or ";
        list += SettingFields()[i].option;
    }
    return list;
}

// sayWhenNone is set only for a confirmed change. After an unverified send an empty list prints
// the heading alone, since nothing was learned from the board.
void PrintChanges(std::ostream& out, const std::string& heading,
                  const std::vector<Difference>& changes, bool sayWhenNone) {
    out << heading;
    if (changes.empty() && sayWhenNone) {
        out << "  nothing changed: the board already had these settings\n";
    }
    for (const auto& c : changes) {
        out << "  " << c.field->label << ": " << c.before << " -> " << c.after << '\n';
    }
    out << std::flush;
}

}  // namespace

ConfigureCommand::ConfigureCommand(CLI::App& app)
    : CliCommand(app.add_subcommand(
          "configure", "Change the settings of one board and check that it took them")),
      m_given(SettingFields().size()) {
    AddMacArgument(*m_command, m_mac);
    m_target.AddTo(*m_command, TargetOptions::Boards::One);
    for (std::size_t i = 0; i < SettingFields().size(); ++i) {
        const SettingField& f = SettingFields()[i];
        // CLI11 keeps a reference to m_given[i] and fills it during the parse, so the vector gets
        // its full size in the initialiser list and must not be resized afterwards.
        m_command->add_option(f.option, m_given[i], f.help)
            ->type_name(f.typeName)
            ->check(f.check());
    }
    // Skips Poll altogether, so success then means only that the command left.
    m_command->add_flag("--no-verify", m_noVerify, "Send the command and do not rescan to check it");
    m_probe.AddTo(*m_command);
}

bool ConfigureCommand::AnySettingGiven() const {
    return AnyGiven(m_given, [](const SettingField&) { return true; });
}

ConfigSettings ConfigureCommand::Apply(ConfigSettings s) const { return ApplyGiven(m_given, s); }

// Returns a board only together with EXIT_FOUND; each refusal returns no board and the status that
// ends the command, with its message already written. Run therefore needs to test only the board.
ConfigureCommand::Found ConfigureCommand::Find(CliEnvironment& env, const ScanOptions& options,
                                               const MacAddress& mac) const {
    const ScanOutcome scanned = RunScan(env, options, m_target.verbose, nullptr, mac);
    if (scanned.result.status != 0) return {std::nullopt, EXIT_USAGE};
    const auto variants = scanned.table.Find(mac);
    if (variants.empty()) {
        env.err << "No board with MAC " << FormatMac(6, mac.data()) << " answered" << std::endl;
        return {std::nullopt, EXIT_NOT_FOUND};
    }
    if (variants.size() > 1) {
        // Sending would give every one of them the settings of one: an address conflict.
        env.out << FormatSideBySide(variants) << std::flush;
        env.err << AmbiguousMacText(variants.size(), mac)
                << "; nothing was sent: the boards' protocol cannot tell them apart" << std::endl;
        return {std::nullopt, EXIT_AMBIGUOUS};
    }
    const BoardEntry& board = *variants.front();
    // Checked on the single match, before any command is built, so a board of another type is
    // never sent settings.
    if (!IsConfigurable(board.record.deviceType)) {
        env.err << WrongTypeText(DeviceTypeName(board.record.deviceType),
                                 DeviceTypeName(ENET_DEVICE_TYPE))
                << std::endl;
        return {std::nullopt, EXIT_WRONG_TYPE};
    }
    // Comes last, so that a missing, ambiguous or unsuitable board is reported with its own status
    // rather than as a missed expectation.
    if (ReportExpectMissed(env, options, scanned)) return {std::nullopt, EXIT_NOT_FOUND};
    // The entry is copied into the result: board refers into scanned.table, which ends with this
    // function.
    return {board, EXIT_FOUND};
}

SendStatus ConfigureCommand::Send(CliEnvironment& env, const std::vector<ScanTarget>& targets,
                                  const BoardRecord& board, const ConfigSettings& wanted) const {
    // The log outlives the SendConfiguration call, whose callback holds it by reference.
    CommandLog log(env, m_target.verbose);
    const std::shared_ptr<UdpTransport> transport = env.makeTransport();
    return SendConfiguration(
        *transport, targets, BuildConfigurationCommand(board.mac, wanted),
        [&log](LogLevel level, const std::string& text) { log.Writer().Log(level, text); });
}

ConfigureCommand::Polled ConfigureCommand::Poll(CliEnvironment& env, const ScanOptions& options,
                                                const MacAddress& mac, const ConfigSettings& wanted,
                                                ScanStopper& stopper) const {
    // Rescans until the board shows what was sent, for as long as the board is given to apply
    // it and one whole scan after that. Each listens up to the time-out and ends once the board
    // has answered, so that a board slow to answer is heard; they start POLL_INTERVAL apart.
    ScanOptions poll = options;
    // The loop below does the repeating, so a single rescan gets no retries, and one answer is
    // enough to end it.
    poll.retries = 0;
    poll.expect = 1;
    poll.quiet.reset();
    // With a window of 2000 the deadline lies 3000 + 2000 = 5000 from now, in units of Duration.
    const TimePoint deadline = env.clock.Now() + APPLY_WAIT + options.window;
    // Which fields are compared depends on the DHCP setting being sent, because a board on DHCP
    // reports a leased address instead of its static one.
    const auto checked = CheckedFields(m_given, wanted.dhcp);
    Polled polled;
    for (;;) {
        const TimePoint started = env.clock.Now();
        // Listens for the time left, but no less than POLL_INTERVAL and no more than the window.
        // With a window of 1000, 600 left gives 600 and 100 left gives 250. The inner max keeps
        // the upper bound from falling below the lower, which std::clamp does not allow: a window
        // of 100 makes both bounds 250.
        poll.window = std::clamp(std::chrono::duration_cast<Duration>(deadline - started),
                                 POLL_INTERVAL, std::max(options.window, POLL_INTERVAL));
        const ScanOutcome after = RunScan(env, poll, m_target.verbose, &stopper, mac);
        // Tested before the scan's status, so that a signal during the scan is told as an
        // interruption and not as a failed scan.
        if (stopper.Stopped()) return Polled::Just(Polled::Kind::Interrupted);
        if (after.result.status != 0) return Polled::Just(Polled::Kind::ScanFailed);
        const auto variants = after.table.Find(mac);
        if (variants.size() > 1) {
            polled.kind = Polled::Kind::Ambiguous;
            // Copied because the pointers lead into after.table, which is gone after this pass.
            for (const BoardEntry* v : variants) polled.variants.push_back(*v);
            return polled;
        }
        if (variants.size() == 1) {
            // Kept from pass to pass: if the board answers once with old settings and then falls
            // silent, the result is Differs with its last answer, not Silent.
            polled.seen = variants.front()->record;
            // The sent settings go first, so in each difference before is what was sent and after
            // is what the board reports; ReportPoll prints them in those roles.
            polled.missing = CompareSettings(wanted, SettingsOf(*polled.seen), checked);
            if (polled.missing.empty()) return Polled::Just(Polled::Kind::Confirmed);
        }
        const TimePoint now = env.clock.Now();
        if (now >= deadline) break;
        // Counted from the start of the scan: one that took 80 leaves 170 to sleep, while one that
        // took 400 gives a negative rest and the next scan starts at once.
        const Duration rest = std::chrono::duration_cast<Duration>(started + POLL_INTERVAL - now);
        if (rest > Duration{0})
            stopper.Sleep(env.clock,
                          std::min(rest, std::chrono::duration_cast<Duration>(deadline - now)));
        // A signal can arrive during the sleep too, so it is looked for before another scan
        // begins.
        if (stopper.Stopped()) return Polled::Just(Polled::Kind::Interrupted);
        if (env.clock.Now() >= deadline) break;
    }
    // Reached only when time ran out without a full match; whether the board was ever heard alone
    // under this MAC decides which of the two it is.
    polled.kind = polled.seen ? Polled::Kind::Differs : Polled::Kind::Silent;
    return polled;
}

// Turns the outcome of Poll into messages and an exit status. A confirmed change prints nothing
// here, because Run then prints the list of changes.
int ConfigureCommand::ReportPoll(CliEnvironment& env, const MacAddress& mac,
                                 const ConfigSettings& wanted, const Polled& polled) const {
    const std::string macText = FormatMac(6, mac.data());
    switch (polled.kind) {
        case Polled::Kind::Confirmed:
            return EXIT_FOUND;
        case Polled::Kind::Interrupted:
            env.err << "Interrupted: " << AlreadySentText(mac) << std::endl;
            return EXIT_SENT_UNFINISHED;
        case Polled::Kind::ScanFailed:
            ProgramError(env) << "configure: the rescan failed; " << AlreadySentText(mac)
                              << std::endl;
            return EXIT_SENT_UNFINISHED;
        case Polled::Kind::Ambiguous: {
            std::vector<const BoardEntry*> variants;
            // FormatSideBySide takes pointers; these lead into polled, which the caller keeps
            // alive through the call.
            for (const BoardEntry& v : polled.variants) variants.push_back(&v);
            env.out << FormatSideBySide(variants) << std::flush;
            env.err << AmbiguousMacText(variants.size(), mac)
                    << " in the rescan; the command was sent once" << std::endl;
            return EXIT_AMBIGUOUS;
        }
        case Polled::Kind::Silent: {
            // Silence has a likely cause when a given setting moves the board to another address,
            // so the hint is added only then.
            const bool moved =
                AnyGiven(m_given, [](const SettingField& f) { return f.movesBoard; });
            env.err << "Not confirmed: the board " << macText << " did not answer the rescan"
                    << (moved ? " (a board with a new address may sit outside the broadcast's "
                                "reach)"
                              : "")
                    << std::endl;
            return EXIT_NOT_CONFIRMED;
        }
        case Polled::Kind::Differs:
            break;
    }
    env.err << "Not confirmed: the board " << macText
            << " reports other settings than were sent:\n";
    for (const auto& d : polled.missing) {
        env.err << "  " << d.field->label << ": sent " << d.before << ", board reports " << d.after
                << '\n';
    }
    // Explains a difference that another attempt would not remove: an address value was given, but
    // the board reports its lease.
    if (wanted.dhcp && AnyLeasedGiven(m_given)) {
        env.err << "With DHCP on, the board reports the address its DHCP server gave it, so a "
                   "static address it keeps cannot be confirmed.\n";
    }
    env.err << std::flush;
    return EXIT_NOT_CONFIRMED;
}

// Shared by the endings that come after a send: a signal, a failed rescan and an exception.
std::string ConfigureCommand::AlreadySentText(const MacAddress& mac) {
    return "the configuration command was already sent to " + FormatMac(6, mac.data()) +
           "; the board may have taken it";
}

// The checks that can refuse the command all run before Send: options, the board itself, its
// address, the signal handler and the probe. After Send the endings depend on m_sentAnything,
// which chooses between "nothing was sent" and EXIT_SENT_UNFINISHED.
int ConfigureCommand::Run(CliEnvironment& env) {
    // Cleared first, because RunCli reads the flag after this Run, also when Run returns early or
    // throws.
    m_sentAnything = false;
    if (!AnySettingGiven()) {
        ProgramError(env) << "configure: give at least one setting to change (" << OptionList()
                          << ")" << std::endl;
        return EXIT_USAGE;
    }
    // ParseMac gives nothing for text that is no MAC, so this dereference relies on the argument's
    // check having admitted only valid ones.
    const MacAddress mac = *ParseMac(m_mac);
    const auto options = m_target.ToScanOptions(env);
    if (!options) return EXIT_USAGE;
    const Found found = Find(env, *options, mac);
    if (!found.board) return found.status;

    // The command, and the rescan, go through the board's own network only.
    ScanOptions boardScan = *options;
    boardScan.targets = RouteCommand(*found.board, options->targets);
    // The board's own report is the base, and only the given values replace parts of it. The
    // command carries the whole set, so starting from anything else would overwrite settings the
    // user did not name.
    const ConfigSettings current = SettingsOf(found.board->record);
    const ConfigSettings wanted = Apply(current);
    if (const auto why = UnsendableAddress(current, wanted)) {
        ProgramError(env) << "configure: " << *why << "; nothing sent" << std::endl;
        return EXIT_USAGE;
    }
    // SIGINT and SIGTERM are taken before the command leaves: from then on an ending says so.
    ScanStopper stopper;
    // Declared after stopper so that it is destroyed first: the handler refers to stopper and must
    // be gone before stopper is.
    std::shared_ptr<void> signals;
    if (env.catchStopSignals) {
        signals = env.catchStopSignals([&stopper] { stopper.Stop(); });
        // Going on without the guard would let a signal end the process after the send with no
        // word of what was sent.
        if (!signals) {
            ProgramError(env) << "configure: SIGINT and SIGTERM cannot be taken (no thread can "
                                 "be started); nothing sent"
                              << std::endl;
            return EXIT_USAGE;
        }
    }
    // Probe the address to be given: a host already answering for it stops the command here.
    if (const int probed =
            ProbeConfigureAddress(env, m_probe, *found.board, wanted, boardScan.targets);
        probed != EXIT_FOUND) {
        // The probe's status is passed on as it is; m_sentAnything is still false here.
        return probed;
    }
    // The last point at which a signal can end the command with 130. One that comes later is
    // noticed by Poll, or not acted on at all with --no-verify.
    if (stopper.Stopped()) {
        env.err << "Interrupted: nothing was sent" << std::endl;
        return EXIT_INTERRUPTED;
    }
    const SendStatus sent = Send(env, boardScan.targets, found.board->record, wanted);
    if (sent == SendStatus::SetupFailed) return EXIT_USAGE;
    // A status that is neither Sent nor SetupFailed goes on with the flag false, and the code
    // below words its endings accordingly.
    m_sentAnything = sent == SendStatus::Sent;

    const std::string macText = FormatMac(6, mac.data());
    // Compares the first scan with the wanted settings, over every field, so the list is the same
    // whether or not a rescan follows.
    const auto changes = CompareSettings(current, wanted, AllSettingFields());
    if (m_noVerify) {
        // With no rescan to show otherwise, a command that did not leave counts as a failure.
        if (sent != SendStatus::Sent) return EXIT_USAGE;
        PrintChanges(env.out, "Sent to " + macText + " (not verified):\n", changes, false);
        return EXIT_FOUND;
    }
    int status = EXIT_FOUND;
    try {
        const Polled polled = Poll(env, boardScan, mac, wanted, stopper);
        const bool cutShort =
            polled.kind == Polled::Kind::Interrupted || polled.kind == Polled::Kind::ScanFailed;
        if (cutShort && !m_sentAnything) {
            // The command never left: the ending is one of nothing sent.
            const bool interrupted = polled.kind == Polled::Kind::Interrupted;
            (interrupted ? env.err << "Interrupted: " : ProgramError(env) << "configure: ")
                << "the configuration command could not leave for " << macText
                << "; nothing was sent" << std::endl;
            return interrupted ? EXIT_INTERRUPTED : EXIT_USAGE;
        }
        status = ReportPoll(env, mac, wanted, polled);
    } catch (const std::exception& e) {
        // One handler serves both cases, so the type is tested here to give lack of memory its own
        // text. Catching at this point, rather than in RunCli, lets the message name the board.
        const bool memory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
        ProgramError(env) << "configure: "
                          << (memory ? std::string("out of memory")
                                     : std::string("internal failure: ") + e.what())
                          << "; " << (m_sentAnything ? AlreadySentText(mac) : "nothing was sent")
                          << std::endl;
        status = m_sentAnything ? EXIT_SENT_UNFINISHED : EXIT_USAGE;
    }
    if (status != EXIT_FOUND) return status;
    // Reached only after a rescan matched the sent settings, so the list tells what was confirmed.
    // It is empty when the given values equalled the old ones.
    PrintChanges(env.out, "Configured " + macText + ":\n", changes, true);
    return EXIT_FOUND;
}

}  // namespace quorvane::cli
