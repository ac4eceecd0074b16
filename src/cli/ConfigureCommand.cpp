// SPDX-License-Identifier: MIT
#include "cli/ConfigureCommand.h"

#include <vector>

#include "cli/BoardLookup.h"
#include "cli/CommandLog.h"
#include "cli/ScanRunner.h"
#include "protocol/TextField.h"

namespace quorvane::cli {

namespace {

struct Difference {
    const char* field;
    std::string before;
    std::string after;
};

std::string Shown(const ConfigSettings& s, const char* field) {
    const std::string f = field;
    if (f == "IP address") return AddressToText(s.ipAddress);
    if (f == "Subnet mask") return AddressToText(s.subnetMask);
    if (f == "Gateway") return AddressToText(s.gateway);
    if (f == "DHCP") return s.dhcp ? "on" : "off";
    if (f == "Device name") return "\"" + EscapeForDisplay(s.deviceName) + "\"";
    if (f == "TCP port") return std::to_string(s.tcpPort);
    return s.baud;
}

const std::vector<const char*> kAddressFields = {"IP address", "Subnet mask", "Gateway"};
const std::vector<const char*> kOtherFields = {"DHCP", "Device name", "TCP port", "Baud rate"};

// The fields, of those named, in which b differs from a.
std::vector<Difference> Compare(const ConfigSettings& a, const ConfigSettings& b,
                                const std::vector<const char*>& fields) {
    std::vector<Difference> out;
    for (const char* f : fields) {
        if (Shown(a, f) != Shown(b, f)) out.push_back({f, Shown(a, f), Shown(b, f)});
    }
    return out;
}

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

}  // namespace

ConfigureCommand::ConfigureCommand(CLI::App& app)
    : CliCommand(app.add_subcommand(
          "configure", "Change the settings of one board and check that it took them")) {
    AddMacArgument(*m_command, m_mac);
    m_target.AddTo(*m_command);
    m_command->add_option("--ip", m_ip, "Static IP address")->type_name("ADDR")->check(Ipv4Validator());
    m_command->add_option("--mask", m_mask, "Subnet mask")->type_name("ADDR")->check(Ipv4Validator());
    m_command->add_option("--gateway", m_gateway, "Default gateway")
        ->type_name("ADDR")
        ->check(Ipv4Validator());
    m_command->add_option("--dhcp", m_dhcp, "Use DHCP: on or off")
        ->type_name("on|off")
        ->check(CLI::IsMember({"on", "off"}));
    m_command->add_option("--name", m_name, "Device name: at most 26 printable ISO-8859-1 characters")
        ->type_name("NAME")
        ->check(NameValidator());
    m_command->add_option("--port", m_port, "TCP port, 0 to 65535")
        ->type_name("PORT")
        ->check(CLI::Range(0, 65535));
    m_command->add_option("--baud", m_baud,
                          "Baud rate: 1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200")
        ->type_name("RATE")
        ->check(CLI::IsMember(std::vector<std::string>(ENET_BAUD_TEXTS.begin(), ENET_BAUD_TEXTS.end())));
    m_command->add_flag("--no-verify", m_noVerify, "Send the command and do not rescan to check it");
}

bool ConfigureCommand::AnySettingGiven() const {
    return m_ip || m_mask || m_gateway || m_dhcp || m_name || m_port || m_baud;
}

ConfigSettings ConfigureCommand::Apply(ConfigSettings s) const {
    if (m_ip) s.ipAddress = *ParseIpv4(*m_ip);
    if (m_mask) s.subnetMask = *ParseIpv4(*m_mask);
    if (m_gateway) s.gateway = *ParseIpv4(*m_gateway);
    if (m_dhcp) s.dhcp = *m_dhcp == "on";
    if (m_name) Utf8ToLatin1(*m_name, s.deviceName);
    if (m_port) s.tcpPort = static_cast<std::uint16_t>(*m_port);
    if (m_baud) s.baud = *m_baud;
    return s;
}

int ConfigureCommand::Run(CliEnvironment& env) {
    if (!AnySettingGiven()) {
        env.err << "quorvane-cli: configure: give at least one setting to change (--ip, --mask, "
                   "--gateway, --dhcp, --name, --port or --baud)"
                << std::endl;
        return EXIT_USAGE;
    }
    const MacAddress mac = *ParseMac(m_mac);
    const std::string macText = FormatMac(6, mac.data());
    const ScanOptions options = m_target.ToScanOptions();

    const ScanOutcome before = RunScan(env, options, m_target.verbose);
    if (before.result.status != 0) return EXIT_USAGE;
    const auto board = FindBoard(before.devices, mac);
    if (!board) {
        env.err << "No board with MAC " << macText << " answered" << std::endl;
        return EXIT_NOT_FOUND;
    }
    if (!IsConfigurable(board->deviceType)) {
        env.err << WrongTypeText(DeviceTypeName(board->deviceType), DeviceTypeName(ENET_DEVICE_TYPE))
                << std::endl;
        return EXIT_WRONG_TYPE;
    }

    const ConfigSettings current = SettingsOf(*board);
    const ConfigSettings wanted = Apply(current);
    CommandLog log(env, m_target.verbose);
    const std::shared_ptr<UdpTransport> transport = env.makeTransport();
    const SendStatus sent = SendConfiguration(
        *transport, options.target, BuildConfigurationCommand(board->mac, wanted),
        [&log](LogLevel level, const std::string& text) { log.Writer().Log(level, text); });
    if (sent == SendStatus::SetupFailed) return EXIT_USAGE;

    std::vector<const char*> allFields = kAddressFields;
    allFields.insert(allFields.end(), kOtherFields.begin(), kOtherFields.end());
    const auto changes = Compare(current, wanted, allFields);
    if (m_noVerify) {
        if (sent != SendStatus::Sent) return EXIT_USAGE;
        env.out << "Sent to " << macText << " (not verified):\n";
        for (const auto& c : changes) env.out << "  " << c.field << ": " << c.before << " -> " << c.after << '\n';
        env.out << std::flush;
        return EXIT_FOUND;
    }

    CancelToken never;
    env.clock.Sleep(APPLY_WAIT, never);
    const ScanOutcome after = RunScan(env, options, m_target.verbose);
    if (after.result.status != 0) return EXIT_USAGE;
    const auto rescanned = FindBoard(after.devices, mac);
    if (!rescanned) {
        env.err << "Not confirmed: the board " << macText << " did not answer the rescan"
                << (m_ip ? " (a board with a new address may sit outside the broadcast's reach)" : "")
                << std::endl;
        return EXIT_NOT_CONFIRMED;
    }
    // With DHCP on a board reports the address it was given, not the static one it keeps: an
    // address the user did not ask to change is not held against it, one the user did ask for
    // must show, or the change is not confirmed.
    std::vector<const char*> checked = kOtherFields;
    const std::optional<std::string>* asked[] = {&m_ip, &m_mask, &m_gateway};
    for (std::size_t i = 0; i < kAddressFields.size(); ++i) {
        if (!wanted.dhcp || asked[i]->has_value()) checked.push_back(kAddressFields[i]);
    }
    const auto missing = Compare(wanted, SettingsOf(*rescanned), checked);
    if (!missing.empty()) {
        env.err << "Not confirmed: the board " << macText << " reports other settings than were sent:\n";
        for (const auto& d : missing) {
            env.err << "  " << d.field << ": sent " << d.before << ", board reports " << d.after << '\n';
        }
        if (wanted.dhcp && (m_ip || m_mask || m_gateway)) {
            env.err << "With DHCP on, the board reports the address its DHCP server gave it, so a "
                       "static address it keeps cannot be confirmed.\n";
        }
        env.err << std::flush;
        return EXIT_NOT_CONFIRMED;
    }
    env.out << "Configured " << macText << ":\n";
    if (changes.empty()) env.out << "  nothing changed: the board already had these settings\n";
    for (const auto& c : changes) env.out << "  " << c.field << ": " << c.before << " -> " << c.after << '\n';
    env.out << std::flush;
    return EXIT_FOUND;
}

}  // namespace quorvane::cli
