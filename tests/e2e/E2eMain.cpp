// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>

#include "lab/LabCheck.h"

// These tests broadcast and run simulators on the any-address: only inside the lab's private
// network namespace may they do that. Listing them runs nothing and works anywhere.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests) && !quorvane::lab::InsidePrivateLab()) {
        std::fprintf(stderr, "e2e_tests: run them through tests/lab/lab-run\n");
        return 2;
    }
    return RUN_ALL_TESTS();
}
