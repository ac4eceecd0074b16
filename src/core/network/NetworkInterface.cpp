// SPDX-License-Identifier: MIT
#include "core/network/NetworkInterface.h"

#include <algorithm>

namespace quorvane {

// Does subnet arithmetic on IPv4 values held as plain integers and picks entries out of an
// interface list. The netmask feeds the subnet test, and the broadcast test feeds the choice of
// interfaces. Nothing here asks the system, so answers are as current as the list passed in.
Ipv4Address NetworkInterface::Netmask() const {
    if (prefixLength <= 0) return 0;
    if (prefixLength >= 32) return 0xFFFFFFFFu;
    // A prefix of 24 shifts by 8 and gives 0xFFFFFF00. The checks above keep the shift between 1
    // and 31, because shifting by the full 32 bits is undefined.
    return ~Ipv4Address{0} << (32 - prefixLength);
}

bool NetworkInterface::InSubnet(Ipv4Address other) const {
    return address != 0 && (other & Netmask()) == (address & Netmask());
}

bool NetworkInterface::CarriesBroadcast() const {
    return up && canBroadcast && !loopback && address != 0 && index != 0;
}

std::vector<NetworkInterface> BroadcastInterfaces(const std::vector<NetworkInterface>& all) {
    std::vector<NetworkInterface> chosen;
    for (const NetworkInterface& entry : all) {
        if (!entry.CarriesBroadcast()) continue;
        const bool seen = std::any_of(chosen.begin(), chosen.end(), [&](const NetworkInterface& c) {
            return c.index == entry.index;
        });
        // The first qualifying address of an interface wins.
        if (!seen) chosen.push_back(entry);
    }
    return chosen;
}

bool HasUsableIpv4(const std::vector<NetworkInterface>& all, bool loopbackCounts) {
    return std::any_of(all.begin(), all.end(), [&](const NetworkInterface& entry) {
        return entry.up && entry.address != 0 && (loopbackCounts || !entry.loopback);
    });
}

std::vector<NetworkInterface> InterfacesNamed(const std::vector<NetworkInterface>& all,
                                              const std::string& name) {
    std::vector<NetworkInterface> named;
    std::copy_if(all.begin(), all.end(), std::back_inserter(named),
                 [&](const NetworkInterface& entry) { return entry.name == name; });
    return named;
}

}  // namespace quorvane
