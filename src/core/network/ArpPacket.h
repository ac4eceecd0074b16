// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/wire/BoardRecord.h"
#include "core/wire/Ipv4.h"

namespace quorvane {

// An ARP packet for IPv4 over Ethernet (RFC 826), as it follows the Ethernet header.
struct ArpPacket {
    static constexpr std::size_t LENGTH = 28;
    static constexpr std::uint16_t REQUEST = 1;
    static constexpr std::uint16_t REPLY = 2;

    std::uint16_t operation = REQUEST;
    MacAddress senderMac{};
    Ipv4Address senderAddress = 0;
    MacAddress targetMac{};
    Ipv4Address targetAddress = 0;
};

// The probe of RFC 5227: a request for address from ownMac with the sender address 0.0.0.0, so
// that no host's ARP cache learns anything from it.
ArpPacket ArpProbe(Ipv4Address address, const MacAddress& ownMac);

std::array<std::uint8_t, ArpPacket::LENGTH> EncodeArp(const ArpPacket& packet);
// nullopt unless bytes hold an ARP packet for IPv4 over Ethernet (padding after it is allowed).
std::optional<ArpPacket> DecodeArp(std::span<const std::uint8_t> bytes);

}  // namespace quorvane
