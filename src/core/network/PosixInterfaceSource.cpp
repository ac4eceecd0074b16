// SPDX-License-Identifier: MIT
#include "core/network/PosixInterfaceSource.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <bit>

namespace quorvane {
namespace {

// Turns the getifaddrs list into one entry per IPv4 address, in host byte order so that masks work
// on plain integers. The helper gives 0 for an address that is missing or not IPv4. Entries copy
// what they need, so the system's list can be freed before they are returned.
Ipv4Address HostOrder(const sockaddr* address) {
    if (address == nullptr || address->sa_family != AF_INET) return 0;
    return ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
}

}  // namespace

std::optional<std::vector<NetworkInterface>> PosixInterfaceSource::List() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return std::nullopt;
    std::vector<NetworkInterface> interfaces;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        NetworkInterface item;
        item.name = entry->ifa_name;
        item.index = ::if_nametoindex(entry->ifa_name);
        item.address = HostOrder(entry->ifa_addr);
        item.prefixLength = std::popcount(HostOrder(entry->ifa_netmask));
        item.up = (entry->ifa_flags & IFF_UP) != 0;
        item.canBroadcast = (entry->ifa_flags & IFF_BROADCAST) != 0;
        item.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        if (item.canBroadcast) {
            // An address added without "brd" reports itself as its broadcast address; the
            // subnet's top address is what such a network answers to.
            item.broadcast = HostOrder(entry->ifa_broadaddr);
            if (item.prefixLength < 31 && (item.broadcast == 0 || item.broadcast == item.address))
                item.broadcast = item.address | ~item.Netmask();
        }
        interfaces.push_back(std::move(item));
    }
    ::freeifaddrs(list);
    return interfaces;
}

}  // namespace quorvane
