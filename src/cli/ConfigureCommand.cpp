// SPDX-License-Identifier: MIT
#include "cli/ConfigureCommand.h"

#include "cli/BoardLookup.h"
#include "cli/CommandLog.h"
#include "cli/ScanRunner.h"
#include "cli/SettingFields.h"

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
    m_target.AddTo(*m_command);
    for (std::size_t i = 0; i < SettingFields().size(); ++i) {
        const SettingField& f = SettingFields()[i];
        m_command->add_option(f.option, m_given[i], f.help)
            ->type_name(f.typeName)
            ->check(f.check());
    }
    m_command->add_flag("--no-verify", m_noVerify, "Send the command and do not rescan to check it");
}

bool ConfigureCommand::AnySettingGiven() const {
    return AnyGiven(m_given, [](const SettingField&) { return true; });
}

ConfigSettings ConfigureCommand::Apply(ConfigSettings s) const { return ApplyGiven(m_given, s); }

ConfigureCommand::Found ConfigureCommand::Find(CliEnvironment& env, const ScanOptions& options,
                                               const MacAddress& mac) const {
    const ScanOutcome scanned = RunScan(env, options, m_target.verbose);
    if (scanned.result.status != 0) return {std::nullopt, EXIT_USAGE};
    const auto board = FindBoard(scanned.devices, mac);
    if (!board) {
        env.err << "No board with MAC " << FormatMac(6, mac.data()) << " answered" << std::endl;
        return {std::nullopt, EXIT_NOT_FOUND};
    }
    if (!IsConfigurable(board->deviceType)) {
        env.err << WrongTypeText(DeviceTypeName(board->deviceType),
                                 DeviceTypeName(ENET_DEVICE_TYPE))
                << std::endl;
        return {std::nullopt, EXIT_WRONG_TYPE};
    }
    return {board, EXIT_FOUND};
}

SendStatus ConfigureCommand::Send(CliEnvironment& env, const std::vector<ScanTarget>& targets,
                                  const EnetPacket& board, const ConfigSettings& wanted) const {
    CommandLog log(env, m_target.verbose);
    const std::shared_ptr<UdpTransport> transport = env.makeTransport();
    return SendConfiguration(
        *transport, targets, BuildConfigurationCommand(board.mac, wanted),
        [&log](LogLevel level, const std::string& text) { log.Writer().Log(level, text); });
}

int ConfigureCommand::Verify(CliEnvironment& env, const ScanOptions& options,
                             const MacAddress& mac, const ConfigSettings& wanted) const {
    CancelToken never;
    env.clock.Sleep(APPLY_WAIT, never);
    const ScanOutcome after = RunScan(env, options, m_target.verbose);
    if (after.result.status != 0) return EXIT_USAGE;
    const std::string macText = FormatMac(6, mac.data());
    const auto rescanned = FindBoard(after.devices, mac);
    if (!rescanned) {
        const bool moved = AnyGiven(m_given, [](const SettingField& f) { return f.movesBoard; });
        env.err << "Not confirmed: the board " << macText << " did not answer the rescan"
                << (moved ? " (a board with a new address may sit outside the broadcast's reach)"
                          : "")
                << std::endl;
        return EXIT_NOT_CONFIRMED;
    }
    const auto missing =
        CompareSettings(wanted, SettingsOf(*rescanned), CheckedFields(m_given, wanted.dhcp));
    if (missing.empty()) return EXIT_FOUND;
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
    const ScanOptions options = m_target.ToScanOptions();
    const Found found = Find(env, options, mac);
    if (!found.board) return found.status;

    const ConfigSettings current = SettingsOf(*found.board);
    const ConfigSettings wanted = Apply(current);
    const SendStatus sent = Send(env, options.targets, *found.board, wanted);
    if (sent == SendStatus::SetupFailed) return EXIT_USAGE;

    const std::string macText = FormatMac(6, mac.data());
    const auto changes = CompareSettings(current, wanted, AllSettingFields());
    if (m_noVerify) {
        if (sent != SendStatus::Sent) return EXIT_USAGE;
        PrintChanges(env.out, "Sent to " + macText + " (not verified):\n", changes, false);
        return EXIT_FOUND;
    }
    if (const int status = Verify(env, options, mac, wanted); status != EXIT_FOUND) return status;
    PrintChanges(env.out, "Configured " + macText + ":\n", changes, true);
    return EXIT_FOUND;
}

}  // namespace quorvane::cli
