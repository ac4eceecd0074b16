// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <net/if.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// These tests broadcast and run simulators on the any-address: only inside the lab's private
// network namespace may they do that.
int main(int argc, char** argv) {
    const char* lab = std::getenv("QUORVANE_IN_LAB");
    if (lab == nullptr || std::strcmp(lab, "1") != 0 || ::if_nametoindex("lan0") == 0) {
        std::fprintf(stderr, "e2e_tests: run them through tests/lab/lab-run\n");
        return 2;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
