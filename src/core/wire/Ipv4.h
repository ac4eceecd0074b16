// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// An IPv4 address as a host-order integer, first octet in the most significant byte.
using Ipv4Address = std::uint32_t;

inline constexpr Ipv4Address IPV4_LIMITED_BROADCAST = 0xFFFFFFFFu;
inline constexpr Ipv4Address IPV4_LOOPBACK = 0x7F000001u;  // 127.0.0.1

struct Ipv4Endpoint {
    Ipv4Address address = IPV4_LIMITED_BROADCAST;
    std::uint16_t port = 0;
    friend bool operator==(const Ipv4Endpoint&, const Ipv4Endpoint&) = default;
};

// 127.0.0.0/8: an address whose datagrams never leave the computer.
inline bool IsLoopback(Ipv4Address address) { return (address >> 24) == 127; }

// Dotted text of four decimal numbers; 0 gives "0.0.0.0".
std::string AddressToText(Ipv4Address address);
// AddressToText's text appended to out.
void AppendAddress(std::string& out, Ipv4Address address);

// Exactly four decimal numbers 0-255 joined by dots, nothing before or after. The shorthand forms
// that inet_aton accepts ("10.0.1", "0x0A.0.0.1", "010.0.0.1") are refused: a technician who
// types "10.0.1" means something, but not 10.0.0.1.
std::optional<Ipv4Address> ParseIpv4(std::string_view text);

// Why ParseIpv4 refused text, with an example of the form it takes:
// "'10.0.1' is not a dotted IPv4 address (four numbers 0-255, e.g. 192.168.1.50)".
std::string NotAnIpv4Text(std::string_view text, std::string_view example);
// The examples of those texts: a board's address, and where a scan's request may go (both
// programs' --broadcast and the window's address box).
inline constexpr const char* ADDRESS_EXAMPLE = "192.168.1.50";
inline constexpr const char* BROADCAST_EXAMPLE = "192.168.1.255";

}  // namespace quorvane
