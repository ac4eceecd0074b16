// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "FuzzCheck.h"
#include "core/wire/BoardRecord.h"
#include "core/wire/ConfigurationCommand.h"

namespace quorvane::fuzz {

// Checks the raw bytes of a configuration command against the settings it should carry, reading
// them at BoardRecord's field offsets without converting them to a record. Multi-byte numbers are
// assembled here most significant byte first, so C0 A8 01 32 reads as 0xC0A80132. The first
// property that fails aborts the process through Require, so later checks can rely on earlier
// ones.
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
    // This has to come first: the reads below have no bounds checks of their own.
    Require(bytes.size() == ENET_PACKET_SIZE, "a command is 117 bytes");
    // The explicit length of 8 makes the comparison cover the NUL bytes inside the literal.
    Require(std::memcmp(bytes.data(), "KWPT\x00\x04\x02\x00", 8) == 0,
            "a command starts KWPT, command 4, operation 2");
    Require(std::memcmp(bytes.data() + 8, mac.data(), 6) == 0, "a command names the MAC asked");
    // The range is half-open, and an empty one passes.
    const auto zero = [&bytes](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (bytes[i] != 0) return false;
        }
        return true;
    };
    Require(zero(offsetof(BoardRecord, serialNumber), offsetof(BoardRecord, ipAddress)),
            "no serial number in a command");
    Require(BigEndian(bytes, offsetof(BoardRecord, ipAddress), 4) == settings.ipAddress &&
                BigEndian(bytes, offsetof(BoardRecord, subnetMask), 4) == settings.subnetMask &&
                BigEndian(bytes, offsetof(BoardRecord, gateway), 4) == settings.gateway,
            "a command carries the addresses asked");
    Require(bytes[offsetof(BoardRecord, dhcp)] == (settings.dhcp ? 1 : 0),
            "DHCP is 0 or 1 as asked");
    Require(zero(offsetof(BoardRecord, firmwareVersion), offsetof(BoardRecord, deviceName)),
            "no firmware, type or switches in a command");
    // A name that fills the field leaves an empty range to check for zeros, so no terminating NUL
    // is required. A 7-byte name needs ENET_NAME_LEN - 7 zeros after it.
    const std::string name = settings.deviceName.substr(0, ENET_NAME_LEN);
    const std::size_t nameAt = offsetof(BoardRecord, deviceName);
    Require(std::memcmp(bytes.data() + nameAt, name.data(), name.size()) == 0 &&
                zero(nameAt + name.size(), nameAt + ENET_NAME_LEN),
            "the name field holds the name, NUL-padded");
    Require(BigEndian(bytes, offsetof(BoardRecord, tcpPort), 2) == settings.tcpPort,
            "a command carries the port asked");
    // A kept code takes precedence over the baud text, so a code outside the rate table, such as
    // 12, is expected back unchanged as 00 0C.
    Require(BigEndian(bytes, offsetof(BoardRecord, baudCode), 2) ==
                (settings.keptBaudCode ? *settings.keptBaudCode : EncodeBaud(settings.baud)),
            "a command carries the baud code asked");
    Require(zero(offsetof(BoardRecord, reserved2), ENET_PACKET_SIZE), "the reserved tail is zero");
}

}  // namespace quorvane::fuzz
