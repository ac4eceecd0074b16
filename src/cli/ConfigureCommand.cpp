// SPDX-License-Identifier: MIT
#include "cli/ConfigureCommand.h"

#include <algorithm>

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
        if (i > 0) list += i + 1 < count ? ", " : " or ";
        list += SettingFields()[i].option;
    }
    return list;
}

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
        m_command->add_option(f.option, m_given[i], f.help)
            ->type_name(f.typeName)
            ->check(f.check());
    }
    m_command->add_flag("--no-verify", m_noVerify, "Send the command and do not rescan to check it");
    m_probe.AddTo(*m_command);
}

bool ConfigureCommand::AnySettingGiven() const {
    return AnyGiven(m_given, [](const SettingField&) { return true; });
}

ConfigSettings ConfigureCommand::Apply(ConfigSettings s) const { return ApplyGiven(m_given, s); }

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
    if (!IsConfigurable(board.record.deviceType)) {
        env.err << WrongTypeText(DeviceTypeName(board.record.deviceType),
                                 DeviceTypeName(ENET_DEVICE_TYPE))
                << std::endl;
        return {std::nullopt, EXIT_WRONG_TYPE};
    }
    if (ReportExpectMissed(env, options, scanned)) return {std::nullopt, EXIT_NOT_FOUND};
    return {board, EXIT_FOUND};
}

SendStatus ConfigureCommand::Send(CliEnvironment& env, const std::vector<ScanTarget>& targets,
                                  const BoardRecord& board, const ConfigSettings& wanted) const {
    CommandLog log(env, m_target.verbose);
    const std::shared_ptr<UdpTransport> transport = env.makeTransport();
    return SendConfiguration(
        *transport, targets, BuildConfigurationCommand(board.mac, wanted),
        [&log](LogLevel level, const std::string& text) { log.Writer().Log(level, text); });
}

int ConfigureCommand::Verify(CliEnvironment& env, const ScanOptions& options,
                             const MacAddress& mac, const ConfigSettings& wanted) const {
    // Short scans until the board shows what was sent, for as long as the board is given to
    // apply it and one whole scan after that.
    ScanOptions poll = options;
    poll.window = POLL_INTERVAL;
    poll.retries = 0;
    poll.expect = 0;
    poll.quiet.reset();
    const TimePoint deadline = env.clock.Now() + APPLY_WAIT + options.window;
    const auto checked = CheckedFields(m_given, wanted.dhcp);
    std::optional<BoardRecord> seen;
    std::vector<Difference> missing;
    // Ctrl-C here must not read as if nothing happened: the board may already have taken it.
    ScanStopper stopper;
    std::shared_ptr<void> signals;
    if (env.catchStopSignals) signals = env.catchStopSignals([&stopper] { stopper.Stop(); });
    const auto interrupted = [&env, &mac] {
        env.err << "Interrupted: the configuration command was already sent to "
                << FormatMac(6, mac.data()) << "; the board may have taken it" << std::endl;
        return EXIT_INTERRUPTED;
    };
    for (;;) {
        const TimePoint started = env.clock.Now();
        const ScanOutcome after = RunScan(env, poll, m_target.verbose, &stopper, mac);
        if (stopper.Stopped()) return interrupted();
        if (after.result.status != 0) return EXIT_USAGE;
        const auto variants = after.table.Find(mac);
        if (variants.size() > 1) {
            env.out << FormatSideBySide(variants) << std::flush;
            env.err << AmbiguousMacText(variants.size(), mac)
                    << " in the rescan; the command was sent once" << std::endl;
            return EXIT_AMBIGUOUS;
        }
        if (variants.size() == 1) {
            seen = variants.front()->record;
            missing = CompareSettings(wanted, SettingsOf(*seen), checked);
            if (missing.empty()) return EXIT_FOUND;
        }
        const TimePoint now = env.clock.Now();
        if (now >= deadline) break;
        const Duration rest = std::chrono::duration_cast<Duration>(started + POLL_INTERVAL - now);
        if (rest > Duration{0})
            stopper.Sleep(env.clock,
                          std::min(rest, std::chrono::duration_cast<Duration>(deadline - now)));
        if (stopper.Stopped()) return interrupted();
        if (env.clock.Now() >= deadline) break;
    }
    const std::string macText = FormatMac(6, mac.data());
    if (!seen) {
        const bool moved = AnyGiven(m_given, [](const SettingField& f) { return f.movesBoard; });
        env.err << "Not confirmed: the board " << macText << " did not answer the rescan"
                << (moved ? " (a board with a new address may sit outside the broadcast's reach)"
                          : "")
                << std::endl;
        return EXIT_NOT_CONFIRMED;
    }
    env.err << "Not confirmed: the board " << macText
            << " reports other settings than were sent:\n";
    for (const auto& d : missing) {
        env.err << "  " << d.field->label << ": sent " << d.before << ", board reports " << d.after
                << '\n';
    }
    if (wanted.dhcp && AnyLeasedGiven(m_given)) {
        env.err << "With DHCP on, the board reports the address its DHCP server gave it, so a "
                   "static address it keeps cannot be confirmed.\n";
    }
    env.err << std::flush;
    return EXIT_NOT_CONFIRMED;
}

int ConfigureCommand::Run(CliEnvironment& env) {
    if (!AnySettingGiven()) {
        env.err << "quorvane-cli: configure: give at least one setting to change ("
                << OptionList() << ")" << std::endl;
        return EXIT_USAGE;
    }
    const MacAddress mac = *ParseMac(m_mac);
    const auto options = m_target.ToScanOptions(env);
    if (!options) return EXIT_USAGE;
    const Found found = Find(env, *options, mac);
    if (!found.board) return found.status;

    // The command, and the rescan, go through the board's own network only.
    ScanOptions boardScan = *options;
    boardScan.targets = RouteCommand(*found.board, options->targets);
    const ConfigSettings current = SettingsOf(found.board->record);
    const ConfigSettings wanted = Apply(current);
    // Probe the address to be given: a host already answering for it stops the command here.
    if (const int probed =
            ProbeConfigureAddress(env, m_probe, *found.board, wanted, boardScan.targets);
        probed != EXIT_FOUND) {
        return probed;
    }
    const SendStatus sent = Send(env, boardScan.targets, found.board->record, wanted);
    if (sent == SendStatus::SetupFailed) return EXIT_USAGE;

    const std::string macText = FormatMac(6, mac.data());
    const auto changes = CompareSettings(current, wanted, AllSettingFields());
    if (m_noVerify) {
        if (sent != SendStatus::Sent) return EXIT_USAGE;
        PrintChanges(env.out, "Sent to " + macText + " (not verified):\n", changes, false);
        return EXIT_FOUND;
    }
    if (const int status = Verify(env, boardScan, mac, wanted); status != EXIT_FOUND) return status;
    PrintChanges(env.out, "Configured " + macText + ":\n", changes, true);
    return EXIT_FOUND;
}

}  // namespace quorvane::cli
