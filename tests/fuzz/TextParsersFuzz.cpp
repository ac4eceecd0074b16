// SPDX-License-Identifier: MIT
// Text typed by a user or read from a file, through the parsers that guard what is sent: IPv4
// addresses, MAC addresses, baud rates and the device-name check, and the command a checked
// name ends up in.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "CommandCheck.h"
#include "FuzzCheck.h"
#include "core/wire/BoardRecord.h"
#include "core/wire/ConfigurationCommand.h"
#include "core/wire/Ipv4.h"
#include "core/wire/TextField.h"

namespace {

using namespace quorvane;
using fuzz::Require;

// Reads four bytes from position at, highest first, with zeros for those past the end, so an input
// of any length, even empty, gives a value.
std::uint32_t Word(const std::uint8_t* data, std::size_t size, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | (at + i < size ? data[at + i] : 0);
    return value;
}

void CheckAddresses(const std::string& text, std::uint32_t word) {
    const std::optional<Ipv4Address> parsed = ParseIpv4(text);
    // The only text accepted is the canonical one: nothing an inet_aton would read otherwise.
    if (parsed) Require(AddressToText(*parsed) == text, "an accepted address is canonical", text);
    Require(ParseIpv4(AddressToText(word)) == word, "every address reads back");
}

void CheckMac(const std::string& text, const std::uint8_t* six) {
    if (const std::optional<MacAddress> mac = ParseMac(text)) {
        // Colons and lower case are folded into the printed form before comparing, so
        // 02:ab:00:00:00:01 is held against 02-AB-00-00-00-01.
        std::string canonical = text;
        std::replace(canonical.begin(), canonical.end(), ':', '-');
        // The lambda takes unsigned char because toupper is undefined for negative values other
        // than EOF.
        std::transform(canonical.begin(), canonical.end(), canonical.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        Require(FormatMac(6, mac->data()) == canonical, "an accepted MAC is six pairs", text);
    }
    const std::optional<MacAddress> back = ParseMac(FormatMac(6, six));
    Require(back && std::equal(back->begin(), back->end(), six), "every MAC reads back");
}

void CheckBaud(const std::string& text) {
    if (const std::optional<std::uint16_t> code = ParseBaud(text)) {
        Require(*code < ENET_BAUD_TEXTS.size() && DecodeBaud(*code) == text,
                "a baud text is its code's", text);
        Require(EncodeBaud(text) == (*code == 7 ? 7 : *code), "the two baud readings agree", text);
    } else {
        // ParseBaud gives no value for unknown text, while EncodeBaud falls back to 7.
        Require(EncodeBaud(text) == 7, "an unknown baud text is code 7", text);
    }
}

void CheckName(const std::string& latin1, const std::uint8_t* data, std::size_t size) {
    const std::optional<std::string> why = CheckDeviceName(latin1);
    const bool printable = std::all_of(latin1.begin(), latin1.end(), [](char c) {
        return IsPrintableLatin1(static_cast<unsigned char>(c));
    });
    // Compares two booleans, so it fails both when a bad name passes and when a good one is
    // refused. An empty name counts as printable and must pass.
    Require(!why == (latin1.size() <= ENET_NAME_LEN && printable),
            "a name passes exactly when it is short and printable", latin1);
    if (why)
        Require(!why->empty() && why->find('\n') == std::string::npos, "a refusal is one line");

    // Whatever the name, the command never writes past its field.
    ConfigSettings settings;
    settings.ipAddress = Word(data, size, 0);
    settings.subnetMask = Word(data, size, 4);
    settings.gateway = Word(data, size, 8);
    settings.dhcp = size > 12 && (data[12] & 1);
    settings.deviceName = latin1;
    // The shift keeps the upper two of the four bytes, those at 13 and 14: 1F 90 gives 0x1F90,
    // port 8080.
    settings.tcpPort = static_cast<std::uint16_t>(Word(data, size, 13) >> 16);
    settings.baud = ENET_BAUD_TEXTS[size > 15 ? data[15] % ENET_BAUD_TEXTS.size() : 0];
    MacAddress mac{};
    // Filled from the end of the input backwards, so a long input gives a MAC from other bytes
    // than the settings above; a short one leaves zeros.
    for (std::size_t i = 0; i < mac.size(); ++i) mac[i] = i < size ? data[size - 1 - i] : 0;
    const PacketBytes bytes = ToBytes(BuildConfigurationCommand(mac.data(), settings));
    fuzz::CheckConfigurationBytes(bytes, mac, settings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built with its size, so NUL bytes inside the input reach the parsers.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::uint8_t six[6] = {};
    std::memcpy(six, data, std::min<std::size_t>(size, 6));
    CheckAddresses(text, Word(data, size, 0));
    CheckMac(text, six);
    CheckBaud(text);
    CheckName(text, data, size);
    return 0;
}
