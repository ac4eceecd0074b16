// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "protocol/EnetPacket.h"
#include "sim/Outgoing.h"
#include "sim/SimBoard.h"

namespace quorvane::sim::testing {

inline std::vector<std::uint8_t> Bytes(const EnetPacket& wireForm) {
    const PacketBytes b = ToBytes(wireForm);
    return {b.begin(), b.end()};
}

inline std::vector<std::uint8_t> DiscoveryRequest() { return Bytes(MakeDiscoveryRequest()); }

// A configuration command for mac, in wire form, as a configuring program sends it.
inline std::vector<std::uint8_t> ConfigureCommand(const std::uint8_t (&mac)[6], Ipv4Address ip,
                                                  Ipv4Address mask, Ipv4Address gateway, bool dhcp,
                                                  const std::string& name, std::uint16_t port,
                                                  std::uint16_t baud) {
    EnetPacket c = MakeCommandPacket(ENET_OP_CONFIGURE);
    std::memcpy(c.mac, mac, 6);
    c.ipAddress = ip;
    c.subnetMask = mask;
    c.gateway = gateway;
    c.dhcp = dhcp ? 1 : 0;
    std::memcpy(c.deviceName, name.data(), std::min(name.size(), ENET_NAME_LEN));
    c.tcpPort = port;
    c.baudCode = baud;
    ToWireForm(c);
    return Bytes(c);
}

// The replies among the datagrams, decoded to received form.
inline std::vector<EnetPacket> Replies(const std::vector<Outgoing>& datagrams) {
    std::vector<EnetPacket> replies;
    for (const Outgoing& d : datagrams) {
        const DecodeResult r = DecodeReply(d.bytes);
        if (r.packet) replies.push_back(*r.packet);
    }
    return replies;
}

// A field of a packed record by value: gtest's macros bind references, which a packed field's
// address does not support.
template <typename T>
constexpr T Copy(T value) {
    return value;
}

// Same board: every byte from the MAC on (the header differs between a reply and a record).
inline bool SameBoard(const EnetPacket& a, const EnetPacket& b) {
    return std::memcmp(a.mac, b.mac, sizeof a - offsetof(EnetPacket, mac)) == 0;
}

}  // namespace quorvane::sim::testing
