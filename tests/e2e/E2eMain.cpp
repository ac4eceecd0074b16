// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <net/if.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The lab's namespace holds lo, lan0 and lan0p and nothing else; the variable alone could be
// set by mistake where a real interface is present.
bool InLab() {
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

}  // namespace

// These tests broadcast and run simulators on the any-address: only inside the lab's private
// network namespace may they do that.
int main(int argc, char** argv) {
    if (!InLab()) {
        std::fprintf(stderr, "e2e_tests: run them through tests/lab/lab-run\n");
        return 2;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
