// SPDX-License-Identifier: MIT
#include "cli/SettingFields.h"

#include <iterator>

#include "cli/OptionValidators.h"
#include "core/wire/DecimalNumber.h"
#include "core/wire/TextField.h"

namespace quorvane::cli {

namespace {

// Keeps the settings in one table, from which the checks, the applying of given values, the
// comparison and the choice of fields to verify are all driven. A row's position is its index in
// GivenValues, so moving a row changes which field a given value belongs to. A value passes the
// row's check first and then its apply, which may use a parsed result without testing it. The text
// from shown is what CompareSettings compares.
const SettingField kFields[] = {
    {.option = "--ip",
     .key = "ip_address",
     .help = "Static IP address",
     .typeName = "ADDR",
     .check = Ipv4Validator,
     .apply = [](const std::string& v, ConfigSettings& s) { s.ipAddress = *ParseIpv4(v); },
     .label = "IP address",
     .shown = [](const ConfigSettings& s) { return AddressToText(s.ipAddress); },
     .verification = Verification::UnlessLeased,
     .movesBoard = true},
    {.option = "--mask",
     .key = "subnet_mask",
     .help = "Subnet mask",
     .typeName = "ADDR",
     .check = Ipv4Validator,
     .apply = [](const std::string& v, ConfigSettings& s) { s.subnetMask = *ParseIpv4(v); },
     .label = "Subnet mask",
     .shown = [](const ConfigSettings& s) { return AddressToText(s.subnetMask); },
     .verification = Verification::UnlessLeased},
    {.option = "--gateway",
     .key = "gateway",
     .help = "Default gateway",
     .typeName = "ADDR",
     .check = Ipv4Validator,
     .apply = [](const std::string& v, ConfigSettings& s) { s.gateway = *ParseIpv4(v); },
     .label = "Gateway",
     .shown = [](const ConfigSettings& s) { return AddressToText(s.gateway); },
     .verification = Verification::UnlessLeased},
    {.option = "--dhcp",
     .key = "dhcp",
     .help = "Use DHCP: on or off (true or false, as a scan's CSV writes it)",
     .typeName = "on|off",
     .check = [] { return CLI::Validator(CLI::IsMember({"on", "off", "true", "false"})); },
     .apply = [](const std::string& v, ConfigSettings& s) { s.dhcp = v == "on" || v == "true"; },
     .label = "DHCP",
     .shown = [](const ConfigSettings& s) { return std::string(s.dhcp ? "on" : "off"); }},
    {.option = "--name",
     .key = "device_name",
     .help = "Device name: at most 26 printable ISO-8859-1 characters",
     .typeName = "NAME",
     .check = NameValidator,
     .apply = [](const std::string& v, ConfigSettings& s) { Utf8ToLatin1(v, s.deviceName); },
     .label = "Device name",
     .shown = [](const ConfigSettings& s) { return "\"" + EscapeForDisplay(s.deviceName) + "\""; }},
    {.option = "--port",
     .key = "tcp_port",
     .help = "TCP port, 0 to 65535",
     .typeName = "PORT",
     .check = [] { return DecimalValidator(0, 65535); },
     .apply =
         [](const std::string& v, ConfigSettings& s) {
             // The check has held the value to 65535, so the parse result is there and the cast to
             // 16 bits loses nothing.
             s.tcpPort = static_cast<std::uint16_t>(*ParseDecimal(v, 65535));
         },
     .label = "TCP port",
     .shown = [](const ConfigSettings& s) { return std::to_string(s.tcpPort); }},
    {.option = "--baud",
     .key = "baud",
     .help = "Baud rate: 1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200",
     .typeName = "RATE",
     .check =
         [] {
             // The accepted texts are built from ENET_BAUD_TEXTS, so a rate is matched as text:
             // "09600" is not 9600.
             return CLI::Validator(CLI::IsMember(
                 std::vector<std::string>(ENET_BAUD_TEXTS.begin(), ENET_BAUD_TEXTS.end())));
         },
     .apply =
         [](const std::string& v, ConfigSettings& s) {
             s.baud = v;
             // shown prefers a kept code to the rate, so a code left here would hide the rate just
             // chosen.
             s.keptBaudCode.reset();
         },
     .label = "Baud rate",
     // A code outside the table is no rate: shown as what it is, so choosing 115200 for it is
     // a change.
     .shown =
         [](const ConfigSettings& s) {
             return s.keptBaudCode ? "code " + std::to_string(*s.keptBaudCode) : s.baud;
         }},
};
constexpr std::size_t kFieldCount = std::size(kFields);

}  // namespace

std::span<const SettingField> SettingFields() { return kFields; }

const SettingField* FieldByKey(std::string_view key) {
    // A linear search over string contents; the pointer returned leads into the static table and
    // stays valid until the program ends.
    for (const SettingField& f : kFields) {
        if (key == f.key) return &f;
    }
    return nullptr;
}

std::optional<std::string> CheckValue(const SettingField& field, std::string value) {
    // A CLI11 validator answers with an empty string when the value passes and with the reason
    // when not. It works on this function's own copy, so the caller's text cannot change.
    std::string why = field.check()(value);
    if (why.empty()) return std::nullopt;
    return why;
}

ConfigSettings ApplyGiven(const GivenValues& given, ConfigSettings s) {
    // given may be shorter than the table, even empty: fields past its end count as not given and
    // keep what s came with.
    for (std::size_t i = 0; i < kFieldCount && i < given.size(); ++i) {
        if (given[i]) kFields[i].apply(*given[i], s);
    }
    return s;
}

std::vector<SettingDifference> CompareSettings(const ConfigSettings& a, const ConfigSettings& b,
                                               const std::vector<const SettingField*>& fields) {
    std::vector<SettingDifference> out;
    for (const SettingField* f : fields) {
        // Comparing the texts, not the members, makes a kept baud code 9 ("code 9") differ from
        // the rate "9600", and keeps out a difference the user could not see.
        std::string before = f->shown(a);
        std::string after = f->shown(b);
        if (before != after) out.push_back({f, std::move(before), std::move(after)});
    }
    return out;
}

std::vector<const SettingField*> AllSettingFields() {
    std::vector<const SettingField*> all;
    for (const SettingField& f : kFields) all.push_back(&f);
    return all;
}

std::vector<const SettingField*> CheckedFields(const GivenValues& given, bool dhcp) {
    std::vector<const SettingField*> checked;
    // Two passes over the table put the fields checked always first, each group in table order.
    // With DHCP on and only --ip given, the result is DHCP, name, port and baud, then the IP
    // address; mask and gateway are left out.
    for (const Verification pass : {Verification::Always, Verification::UnlessLeased}) {
        for (std::size_t i = 0; i < kFieldCount; ++i) {
            const SettingField& f = kFields[i];
            if (f.verification != pass) continue;
            // The bound is tested before given[i] is read, since given may have fewer entries than
            // the table.
            const bool wasGiven = i < given.size() && given[i].has_value();
            if (pass == Verification::Always || !dhcp || wasGiven) checked.push_back(&f);
        }
    }
    return checked;
}

bool AnyLeasedGiven(const GivenValues& given) {
    for (std::size_t i = 0; i < kFieldCount && i < given.size(); ++i) {
        // True for a given --ip, --mask or --gateway, the rows marked UnlessLeased; a given --name
        // alone leaves it false.
        if (given[i] && kFields[i].verification == Verification::UnlessLeased) return true;
    }
    return false;
}

bool AnyMovingGiven(const GivenValues& given) {
    for (std::size_t i = 0; i < kFieldCount && i < given.size(); ++i) {
        // Narrower than AnyLeasedGiven: of the table's rows only --ip sets movesBoard, so a new
        // mask or gateway does not count.
        if (given[i] && kFields[i].movesBoard) return true;
    }
    return false;
}

std::optional<std::string> UnsendableAddress(const ConfigSettings& current,
                                             const ConfigSettings& wanted) {
    if (wanted.dhcp || (!current.dhcp && wanted.ipAddress == current.ipAddress)) {
        return std::nullopt;
    }
    if (wanted.ipAddress == 0) {
        return "with DHCP off the board needs an address: 0.0.0.0 is none";
    }
    if (wanted.ipAddress == IPV4_LIMITED_BROADCAST) {
        return "255.255.255.255 is the limited broadcast, no board's address";
    }
    return std::nullopt;
}

}  // namespace quorvane::cli
