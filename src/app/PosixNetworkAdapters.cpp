// SPDX-License-Identifier: MIT
#include "app/PosixNetworkAdapters.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace quorvane {

// Walks the system's interface list and stops at the first IPv4 entry that is up and, unless
// loopbackCounts is set, not a loopback. Entries without an address are skipped, and the list is
// freed whether or not one matched.
bool PosixNetworkAdapters::HasUsableIpv4Adapter(bool loopbackCounts) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    bool usable = false;
    for (const ifaddrs* entry = list; entry != nullptr && !usable; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        if ((entry->ifa_flags & IFF_UP) == 0) continue;
        if ((entry->ifa_flags & IFF_LOOPBACK) != 0 && !loopbackCounts) continue;
        usable = true;
    }
    ::freeifaddrs(list);
    return usable;
}

}  // namespace quorvane
