// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "FuzzCheck.h"
#include "protocol/ConfigurationCommand.h"
#include "protocol/EnetPacket.h"

namespace quorvane::fuzz {

inline std::uint32_t BigEndian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t n) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < n; ++i) value = (value << 8) | bytes[at + i];
    return value;
}

// A configuration command as it travels, byte by byte: the header, the MAC asked for, the
// settings, the name's field NUL-padded after its text, and every byte no setting owns zero.
// name is what the field must hold; longer names never spill past it.
inline void CheckConfigurationBytes(std::span<const std::uint8_t> bytes, const MacAddress& mac,
                                    const ConfigSettings& settings) {
    Require(bytes.size() == ENET_PACKET_SIZE, "a command is 117 bytes");
    Require(std::memcmp(bytes.data(), "KWPT\x00\x04\x02\x00", 8) == 0,
            "a command starts KWPT, command 4, operation 2");
    Require(std::memcmp(bytes.data() + 8, mac.data(), 6) == 0, "a command names the MAC asked");
    const auto zero = [&bytes](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (bytes[i] != 0) return false;
        }
        return true;
    };
    Require(zero(offsetof(EnetPacket, serialNumber), offsetof(EnetPacket, ipAddress)),
            "no serial number in a command");
    Require(BigEndian(bytes, offsetof(EnetPacket, ipAddress), 4) == settings.ipAddress &&
                BigEndian(bytes, offsetof(EnetPacket, subnetMask), 4) == settings.subnetMask &&
                BigEndian(bytes, offsetof(EnetPacket, gateway), 4) == settings.gateway,
            "a command carries the addresses asked");
    Require(bytes[offsetof(EnetPacket, dhcp)] == (settings.dhcp ? 1 : 0),
            "DHCP is 0 or 1 as asked");
    Require(zero(offsetof(EnetPacket, firmwareVersion), offsetof(EnetPacket, deviceName)),
            "no firmware, type or switches in a command");
    const std::string name = settings.deviceName.substr(0, ENET_NAME_LEN);
    const std::size_t nameAt = offsetof(EnetPacket, deviceName);
    Require(std::memcmp(bytes.data() + nameAt, name.data(), name.size()) == 0 &&
                zero(nameAt + name.size(), nameAt + ENET_NAME_LEN),
            "the name field holds the name, NUL-padded");
    Require(BigEndian(bytes, offsetof(EnetPacket, tcpPort), 2) == settings.tcpPort,
            "a command carries the port asked");
    Require(BigEndian(bytes, offsetof(EnetPacket, baudCode), 2) == EncodeBaud(settings.baud),
            "a command carries the baud code asked");
    Require(zero(offsetof(EnetPacket, reserved2), ENET_PACKET_SIZE), "the reserved tail is zero");
}

}  // namespace quorvane::fuzz
