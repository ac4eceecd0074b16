// SPDX-License-Identifier: MIT
#include "lab/LabCheck.h"

#include <net/if.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace quorvane::lab {

namespace {

// lan0, lan1p: the names the lab gives its links (tests/lab/lab-run).
bool IsLabLink(const std::string& name) {
    std::size_t end = name.size();
    // The final p is dropped only when something stands between it and "lan": "lan0p" is tested as
    // "lan0", while "lanp" keeps its p and fails the digit test below.
    if (end > 4 && name[end - 1] == 'p') --end;
    return end > 3 && name.compare(0, 3, "lan") == 0 &&
           name.find_first_not_of("0123456789", 3) >= end;
}

}  // namespace

bool InsidePrivateLab() {
    const char* lab = std::getenv("QUORVANE_IN_LAB");
    if (lab == nullptr || std::strcmp(lab, "1") != 0) return false;
    struct if_nameindex* interfaces = ::if_nameindex();
    if (interfaces == nullptr) return false;
    bool labOnly = true;
    bool sawLink = false;
    for (const struct if_nameindex* i = interfaces; i->if_index != 0; ++i) {
        const std::string name = i->if_name;
        sawLink = sawLink || IsLabLink(name);
        // One foreign name such as "eth0" makes this false for good; lo alone passes it, which is
        // why sawLink is asked for too.
        labOnly = labOnly && (name == "lo" || IsLabLink(name));
    }
    ::if_freenameindex(interfaces);
    return labOnly && sawLink;
}

}  // namespace quorvane::lab
