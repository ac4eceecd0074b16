// SPDX-License-Identifier: MIT
#include "lab/LabCheck.h"

#include <net/if.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace quorvane::lab {

bool InsidePrivateLab() {
    const char* lab = std::getenv("QUORVANE_IN_LAB");
    if (lab == nullptr || std::strcmp(lab, "1") != 0) return false;
    struct if_nameindex* interfaces = ::if_nameindex();
    if (interfaces == nullptr) return false;
    bool labOnly = true;
    bool sawLan0 = false;
    for (const struct if_nameindex* i = interfaces; i->if_index != 0; ++i) {
        const std::string name = i->if_name;
        sawLan0 = sawLan0 || name == "lan0";
        labOnly = labOnly && (name == "lo" || name == "lan0" || name == "lan0p");
    }
    ::if_freenameindex(interfaces);
    return labOnly && sawLan0;
}

}  // namespace quorvane::lab
