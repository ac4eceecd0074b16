// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/wire/BoardRecord.h"
#include "core/wire/Ipv4.h"

namespace quorvane {

// The settings a configuration command carries, as the user entered them.
struct ConfigSettings {
    Ipv4Address ipAddress = 0;
    Ipv4Address subnetMask = 0;
    Ipv4Address gateway = 0;
    bool dhcp = false;
    std::string deviceName;  // ISO-8859-1 bytes, at most 26, every one printable
    std::uint16_t tcpPort = 0;
    std::string baud = "115200";  // one of the baud-rate texts
    // A baud code outside the table that the board reports: sent back as it is, so that a
    // command changing only other settings leaves the board's rate alone. Choosing a rate
    // clears it.
    std::optional<std::uint16_t> keptBaudCode;
};

// Only boards of type 201 take a configuration command.
inline bool IsConfigurable(std::uint32_t deviceType) { return deviceType == ENET_DEVICE_TYPE; }

// Why a board of another type is refused, in the type names the caller shows: "The device you
// are trying to configure is of type Unknown.\nOnly devices of type ZAQENET may be configured."
std::string WrongTypeText(std::string_view boardType, std::string_view configurableType);

// The settings a record (received form) reports, as the starting point of an edit; a baud code
// outside the table is kept (keptBaudCode), its rate shown as 115200.
ConfigSettings SettingsOf(const BoardRecord& record);

// Why a device name cannot be sent, or nothing when it can: longer than 26 characters, or holding
// a byte that is not printable ISO-8859-1 (a control byte would reach the board's display as is).
std::optional<std::string> CheckDeviceName(std::string_view latin1);

// The 117-byte command in wire form: "KWPT", command 4, operation 2, the target's MAC, the static
// address, mask and gateway (whatever the DHCP state), DHCP 0 or 1, the name (NUL-terminated when
// shorter than its field), port and baud code (keptBaudCode when set); every other byte 0. The name
// must have passed CheckDeviceName; a longer one is never written past its field.
BoardRecord BuildConfigurationCommand(const std::uint8_t* mac, const ConfigSettings& settings);

}  // namespace quorvane
