// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "core/wire/Ipv4.h"

namespace quorvane {

// One IPv4 address of one interface of this computer. An interface with two IPv4 addresses
// appears twice, once per address.
struct NetworkInterface {
    std::string name;        // "eth0"
    unsigned index = 0;      // the kernel's interface index, never 0 for a real interface
    Ipv4Address address = 0;
    int prefixLength = 0;    // 24 for 255.255.255.0
    Ipv4Address broadcast = 0;  // the directed broadcast address, 0 when it has none
    bool up = false;
    bool canBroadcast = false;
    bool loopback = false;

    Ipv4Address Netmask() const;
    // Whether address lies in this interface's subnet.
    bool InSubnet(Ipv4Address other) const;
    // Up, not loopback, able to broadcast, with an address: a limited broadcast can leave here.
    bool CarriesBroadcast() const;
};

// The interfaces a default scan (to 255.255.255.255) sends its request through: each that
// carries broadcasts, once per interface index even when it has several addresses, in list
// order.
std::vector<NetworkInterface> BroadcastInterfaces(const std::vector<NetworkInterface>& all);

// Whether a scan can go out at all: an interface up with an IPv4 address; the loopback
// interface counts only with loopbackCounts (a scan aimed at a loopback address).
bool HasUsableIpv4(const std::vector<NetworkInterface>& all, bool loopbackCounts);

// The entries named name (one per address), in list order.
std::vector<NetworkInterface> InterfacesNamed(const std::vector<NetworkInterface>& all,
                                              const std::string& name);

}  // namespace quorvane
