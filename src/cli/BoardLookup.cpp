// SPDX-License-Identifier: MIT
#include "cli/BoardLookup.h"

#include <algorithm>
#include <cstring>

#include "protocol/Ipv4.h"
#include "protocol/TextField.h"

namespace quorvane::cli {

std::optional<EnetPacket> FindBoard(const std::vector<EnetPacket>& devices, const MacAddress& mac) {
    const auto it = std::find_if(devices.begin(), devices.end(), [&mac](const EnetPacket& r) {
        return std::memcmp(r.mac, mac.data(), mac.size()) == 0;
    });
    if (it == devices.end()) return std::nullopt;
    return *it;
}

std::string FormatInformation(const EnetPacket& r) {
    const auto onOff = [&r](int i) { return std::string(SwitchText(DswOn(r.dsw, i))); };
    const std::pair<const char*, std::string> rows[] = {
        {"Active IP Address:", AddressToText(r.ipAddress)},
        {"Default Gateway:", AddressToText(r.gateway)},
        {"Subnet Mask:", AddressToText(r.subnetMask)},
        {"MAC Address:", FormatMac(6, r.mac)},
        {"Device Name:", ShownField(r.deviceName, ENET_NAME_LEN)},
        {"TCP Port:", std::to_string(r.tcpPort)},
        {"Baud Rate:", DecodeBaud(r.baudCode)},
        {"Interface Serial Number:", ShownField(r.serialNumber, ENET_SERIAL_LEN)},
        {"DHCP Status:", DhcpStatusText(r.dhcp != 0)},
        {"Firmware Version and Date:", FirmwareText(r)},
        {"DSW1:", onOff(0)},
        {"DSW2:", onOff(1)},
        {"DSW3:", onOff(2)},
        {"DSW4:", onOff(3)},
        {"Type:", DeviceTypeName(r.deviceType)},
    };
    std::string text;
    for (const auto& [label, value] : rows) {
        text += label;
        text += std::string(28 - std::strlen(label), ' ') + value + '\n';
    }
    return text;
}

}  // namespace quorvane::cli
