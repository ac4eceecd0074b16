// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/EnetPacket.h"
#include "protocol/Ipv4.h"
#include "protocol/LogLevel.h"
#include "protocol/ScanTarget.h"
#include "protocol/UdpTransport.h"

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
};

// Only boards of type 201 take a configuration command.
inline bool IsConfigurable(std::uint32_t deviceType) { return deviceType == ENET_DEVICE_TYPE; }

// Why a board of another type is refused, in the type names the caller shows: "The device you
// are trying to configure is of type Unknown.\nOnly devices of type ZAQENET may be configured."
std::string WrongTypeText(std::string_view boardType, std::string_view configurableType);

// The settings a record (received form) reports, as the starting point of an edit.
ConfigSettings SettingsOf(const EnetPacket& record);

// Why a device name cannot be sent, or nothing when it can: longer than 26 characters, or holding
// a byte that is not printable ISO-8859-1 (a control byte would reach the board's display as is).
std::optional<std::string> CheckDeviceName(std::string_view latin1);

// The 117-byte command in wire form: "KWPT", command 4, operation 2, the target's MAC, the static
// address, mask and gateway (whatever the DHCP state), DHCP 0 or 1, the name (NUL-terminated when
// shorter than its field), port and baud code; every other byte 0. The name must have passed
// CheckDeviceName; a longer one is never written past its field.
EnetPacket BuildConfigurationCommand(const std::uint8_t* mac, const ConfigSettings& settings);

enum class SendStatus { Sent, SendFailed, SetupFailed };

// Opens the transport, sends the command to each target (the interfaces the board was heard on,
// or the address it answered through) with the sending note before each, and closes. Log lines
// (the same texts as the scan's set-up and send failures, naming the interface when there are
// several) go to log. Sent when the command left through at least one target.
SendStatus SendConfiguration(
    UdpTransport& transport, const std::vector<ScanTarget>& targets, const EnetPacket& wire,
    const std::function<void(LogLevel level, const std::string& text)>& log);
// The same for one target routed by the system.
SendStatus SendConfiguration(
    UdpTransport& transport, Ipv4Endpoint target, const EnetPacket& wire,
    const std::function<void(LogLevel level, const std::string& text)>& log);

}  // namespace quorvane
