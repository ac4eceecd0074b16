// SPDX-License-Identifier: MIT
#include "core/wire/ConfigurationCommand.h"

#include <arpa/inet.h>

#include <cstring>

#include "core/wire/TextField.h"

namespace quorvane {

// Turns a board's reported record into settings to edit, and edited settings into the packet that
// configures the board. Settings hold numbers in host order, so SettingsOf needs a record already
// in received form and BuildConfigurationCommand converts each number as it writes it.
std::string WrongTypeText(std::string_view boardType, std::string_view configurableType) {
    return "The device you are trying to configure is of type " + std::string(boardType) +
           ".\nOnly devices of type " + std::string(configurableType) + " may be configured.";
}

ConfigSettings SettingsOf(const BoardRecord& r) {
    ConfigSettings s;
    s.ipAddress = r.ipAddress;
    s.subnetMask = r.subnetMask;
    s.gateway = r.gateway;
    s.dhcp = r.dhcp != 0;
    s.deviceName = FieldBytes(r.deviceName, ENET_NAME_LEN);
    s.tcpPort = r.tcpPort;
    s.baud = DecodeBaud(r.baudCode);
    // Copied out of the packed record first: optional's assignment takes a reference.
    const std::uint16_t baudCode = r.baudCode;
    // A reported code of 9 leaves baud as "115200" and keptBaudCode as 9; codes 0-7 leave
    // keptBaudCode empty.
    if (baudCode >= ENET_BAUD_TEXTS.size()) s.keptBaudCode = baudCode;
    return s;
}

std::optional<std::string> CheckDeviceName(std::string_view latin1) {
    if (latin1.size() > ENET_NAME_LEN) {
        return "The device name has " + std::to_string(latin1.size()) +
               " characters; a board holds at most " + std::to_string(ENET_NAME_LEN) + ".";
    }
    for (std::size_t i = 0; i < latin1.size(); ++i) {
        if (!IsPrintableLatin1(static_cast<unsigned char>(latin1[i]))) {
            return "The device name holds a character that is not printable ISO-8859-1 text "
                   "(position " +
                   std::to_string(i + 1) + ").";
        }
    }
    return std::nullopt;
}

BoardRecord BuildConfigurationCommand(const std::uint8_t* mac, const ConfigSettings& s) {
    BoardRecord p = MakeCommandPacket(ENET_OP_CONFIGURE);
    std::memcpy(p.mac, mac, sizeof p.mac);
    p.ipAddress = htonl(s.ipAddress);
    p.subnetMask = htonl(s.subnetMask);
    p.gateway = htonl(s.gateway);
    p.dhcp = s.dhcp ? 1 : 0;
    // The packet was zeroed, so a shorter name is followed by NULs, while a name of 26 bytes fills
    // the field with no NUL at all.
    std::memcpy(p.deviceName, s.deviceName.data(), std::min(s.deviceName.size(), ENET_NAME_LEN));
    p.tcpPort = htons(s.tcpPort);
    // A kept code wins over the baud text, so an edit that sets a new rate has no effect until
    // keptBaudCode is reset.
    p.baudCode = htons(s.keptBaudCode ? *s.keptBaudCode : EncodeBaud(s.baud));
    return p;
}

}  // namespace quorvane
