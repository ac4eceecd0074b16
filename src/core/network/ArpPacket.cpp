// SPDX-License-Identifier: MIT
#include "core/network/ArpPacket.h"

#include <algorithm>

namespace quorvane {

namespace {

// Builds ARP probes and converts packets to and from their 28 bytes on the wire, with numbers high
// byte first. EncodeArp and DecodeArp rely on the same fixed offsets, so a change to one needs the
// same change in the other. DecodeArp also checks the four header fields that EncodeArp writes as
// constants, and gives nothing when one differs.
constexpr std::uint16_t HARDWARE_ETHERNET = 1;
constexpr std::uint16_t PROTOCOL_IPV4 = 0x0800;

void Put16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
}

void Put32(std::uint8_t* at, std::uint32_t value) {
    // The shifts run 24, 16, 8, 0, so 0xC0A8010A is written as C0 A8 01 0A.
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

std::uint16_t Get16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>((at[0] << 8) | at[1]);
}

std::uint32_t Get32(const std::uint8_t* at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | at[i];
    return value;
}

}  // namespace

ArpPacket ArpProbe(Ipv4Address address, const MacAddress& ownMac) {
    ArpPacket probe;
    probe.operation = ArpPacket::REQUEST;
    probe.senderMac = ownMac;
    probe.senderAddress = 0;
    // The target MAC stays all zero, since it is what the request asks for.
    probe.targetAddress = address;
    return probe;
}

std::array<std::uint8_t, ArpPacket::LENGTH> EncodeArp(const ArpPacket& packet) {
    std::array<std::uint8_t, ArpPacket::LENGTH> bytes{};
    Put16(&bytes[0], HARDWARE_ETHERNET);
    Put16(&bytes[2], PROTOCOL_IPV4);
    // The lengths in bytes of a MAC and of an IPv4 address.
    bytes[4] = 6;
    bytes[5] = 4;
    Put16(&bytes[6], packet.operation);
    std::copy(packet.senderMac.begin(), packet.senderMac.end(), &bytes[8]);
    Put32(&bytes[14], packet.senderAddress);
    std::copy(packet.targetMac.begin(), packet.targetMac.end(), &bytes[18]);
    Put32(&bytes[24], packet.targetAddress);
    return bytes;
}

std::optional<ArpPacket> DecodeArp(std::span<const std::uint8_t> bytes) {
    // Must come first: the reads below use fixed offsets up to byte 27.
    if (bytes.size() < ArpPacket::LENGTH) return std::nullopt;
    if (Get16(&bytes[0]) != HARDWARE_ETHERNET || Get16(&bytes[2]) != PROTOCOL_IPV4 ||
        bytes[4] != 6 || bytes[5] != 4) {
        return std::nullopt;
    }
    ArpPacket packet;
    packet.operation = Get16(&bytes[6]);
    std::copy(&bytes[8], &bytes[14], packet.senderMac.begin());
    packet.senderAddress = Get32(&bytes[14]);
    std::copy(&bytes[18], &bytes[24], packet.targetMac.begin());
    packet.targetAddress = Get32(&bytes[24]);
    return packet;
}

}  // namespace quorvane
