// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>

#include "sim/LabCheck.h"

// These tests broadcast and run simulators on the any-address: only inside the lab's private
// network namespace may they do that.
int main(int argc, char** argv) {
    if (!quorvane::sim::InsidePrivateLab()) {
        std::fprintf(stderr, "e2e_tests: run them through tests/lab/lab-run\n");
        return 2;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
