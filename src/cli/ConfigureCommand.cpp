// SPDX-License-Identifier: MIT
#include "cli/ConfigureCommand.h"

#include <iterator>

#include "cli/BoardLookup.h"
#include "cli/CommandLog.h"
#include "cli/ScanRunner.h"
#include "protocol/TextField.h"

namespace quorvane::cli {

namespace {

// How the rescan holds a field against the board.
enum class Verification {
    Always,
    // With DHCP on a board reports the address its server gave it, not the static one it keeps:
    // the field counts only where the user asked for it.
    UnlessLeased,
};

// One setting configure can change. A value reaches apply only once check has passed it.
// Settings are compared as shown, so a difference printed is the difference found.
struct SettingField {
    const char* option;
    const char* help;
    const char* typeName;  // the value's name in the help
    CLI::Validator (*check)();
    void (*apply)(const std::string& value, ConfigSettings& settings);
    const char* label;
    std::string (*shown)(const ConfigSettings& settings);
    Verification verification = Verification::Always;
    bool movesBoard = false;  // a new value may take the board beyond the broadcast's reach
};

CLI::Validator NameValidator() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            std::string latin1;
            if (!Utf8ToLatin1(value, latin1)) {
                return "the device name holds a character outside ISO-8859-1";
            }
            if (const auto why = CheckDeviceName(latin1)) return *why;
            return {};
        },
        "TEXT");
}

const SettingField kFields[] = {
    {.option = "--ip",
     .help = "Static IP address",
     .typeName = "ADDR",
     .check = Ipv4Validator,
     .apply = [](const std::string& v, ConfigSettings& s) { s.ipAddress = *ParseIpv4(v); },
     .label = "IP address",
     .shown = [](const ConfigSettings& s) { return AddressToText(s.ipAddress); },
     .verification = Verification::UnlessLeased,
     .movesBoard = true},
    {.option = "--mask",
     .help = "Subnet mask",
     .typeName = "ADDR",
     .check = Ipv4Validator,
     .apply = [](const std::string& v, ConfigSettings& s) { s.subnetMask = *ParseIpv4(v); },
     .label = "Subnet mask",
     .shown = [](const ConfigSettings& s) { return AddressToText(s.subnetMask); },
     .verification = Verification::UnlessLeased},
    {.option = "--gateway",
     .help = "Default gateway",
     .typeName = "ADDR",
     .check = Ipv4Validator,
     .apply = [](const std::string& v, ConfigSettings& s) { s.gateway = *ParseIpv4(v); },
     .label = "Gateway",
     .shown = [](const ConfigSettings& s) { return AddressToText(s.gateway); },
     .verification = Verification::UnlessLeased},
    {.option = "--dhcp",
     .help = "Use DHCP: on or off",
     .typeName = "on|off",
     .check = [] { return CLI::Validator(CLI::IsMember({"on", "off"})); },
     .apply = [](const std::string& v, ConfigSettings& s) { s.dhcp = v == "on"; },
     .label = "DHCP",
     .shown = [](const ConfigSettings& s) { return std::string(s.dhcp ? "on" : "off"); }},
    {.option = "--name",
     .help = "Device name: at most 26 printable ISO-8859-1 characters",
     .typeName = "NAME",
     .check = NameValidator,
     .apply = [](const std::string& v, ConfigSettings& s) { Utf8ToLatin1(v, s.deviceName); },
     .label = "Device name",
     .shown = [](const ConfigSettings& s) { return "\"" + EscapeForDisplay(s.deviceName) + "\""; }},
    {.option = "--port",
     .help = "TCP port, 0 to 65535",
     .typeName = "PORT",
     .check = [] { return CLI::Validator(CLI::Range(0, 65535)); },
     .apply =
         [](const std::string& v, ConfigSettings& s) {
             // The range check's own reading of the number (decimal, 0x hex, 0 octal).
             int port = 0;
             CLI::detail::lexical_cast(v, port);
             s.tcpPort = static_cast<std::uint16_t>(port);
         },
     .label = "TCP port",
     .shown = [](const ConfigSettings& s) { return std::to_string(s.tcpPort); }},
    {.option = "--baud",
     .help = "Baud rate: 1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200",
     .typeName = "RATE",
     .check =
         [] {
             return CLI::Validator(CLI::IsMember(
                 std::vector<std::string>(ENET_BAUD_TEXTS.begin(), ENET_BAUD_TEXTS.end())));
         },
     .apply = [](const std::string& v, ConfigSettings& s) { s.baud = v; },
     .label = "Baud rate",
     .shown = [](const ConfigSettings& s) { return s.baud; }},
};
constexpr std::size_t kFieldCount = std::size(kFields);

struct Difference {
    const SettingField* field;
    std::string before;
    std::string after;
};

// The fields, of those named, in which b differs from a.
std::vector<Difference> Compare(const ConfigSettings& a, const ConfigSettings& b,
                                const std::vector<const SettingField*>& fields) {
    std::vector<Difference> out;
    for (const SettingField* f : fields) {
        std::string before = f->shown(a);
        std::string after = f->shown(b);
        if (before != after) out.push_back({f, std::move(before), std::move(after)});
    }
    return out;
}

using GivenValues = std::vector<std::optional<std::string>>;  // one per field, in table order

// Whether a value was given for any field that pick selects.
template <class Pick>
bool AnyGiven(const GivenValues& given, Pick pick) {
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        if (given[i] && pick(kFields[i])) return true;
    }
    return false;
}

std::vector<const SettingField*> AllFields() {
    std::vector<const SettingField*> all;
    for (const SettingField& f : kFields) all.push_back(&f);
    return all;
}

// The fields the rescan holds against the board, those checked always first.
std::vector<const SettingField*> CheckedFields(const GivenValues& given, bool dhcp) {
    std::vector<const SettingField*> checked;
    for (const Verification pass : {Verification::Always, Verification::UnlessLeased}) {
        for (std::size_t i = 0; i < kFieldCount; ++i) {
            const SettingField& f = kFields[i];
            if (f.verification != pass) continue;
            if (pass == Verification::Always || !dhcp || given[i]) checked.push_back(&f);
        }
    }
    return checked;
}

bool IsLeased(const SettingField& f) { return f.verification == Verification::UnlessLeased; }

// "--ip, --mask, ... or --baud"
std::string OptionList() {
    std::string list;
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        if (i > 0) list += i + 1 < kFieldCount ? ", " : " or ";
        list += kFields[i].option;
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
      m_given(kFieldCount) {
    AddMacArgument(*m_command, m_mac);
    m_target.AddTo(*m_command);
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        const SettingField& f = kFields[i];
        m_command->add_option(f.option, m_given[i], f.help)
            ->type_name(f.typeName)
            ->check(f.check());
    }
    m_command->add_flag("--no-verify", m_noVerify, "Send the command and do not rescan to check it");
}

bool ConfigureCommand::AnySettingGiven() const {
    return AnyGiven(m_given, [](const SettingField&) { return true; });
}

ConfigSettings ConfigureCommand::Apply(ConfigSettings s) const {
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        if (m_given[i]) kFields[i].apply(*m_given[i], s);
    }
    return s;
}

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
        Compare(wanted, SettingsOf(*rescanned), CheckedFields(m_given, wanted.dhcp));
    if (missing.empty()) return EXIT_FOUND;
    env.err << "Not confirmed: the board " << macText
            << " reports other settings than were sent:\n";
    for (const auto& d : missing) {
        env.err << "  " << d.field->label << ": sent " << d.before << ", board reports " << d.after
                << '\n';
    }
    if (wanted.dhcp && AnyGiven(m_given, IsLeased)) {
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
    const auto changes = Compare(current, wanted, AllFields());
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
