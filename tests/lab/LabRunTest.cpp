// SPDX-License-Identifier: MIT
// lab-run on a machine without user namespaces: an `unshare` that always fails comes first on
// PATH. Nothing here makes a namespace or sends anything.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Runs the real lab-run script through a shell and compares its exit code and complete output with
// a table of cases. The fixture first writes a failing unshare into a fresh temporary directory;
// Run then puts that directory at the front of PATH, collects the output in m_output and returns
// the exit code. The table separates three outcomes: a skip with 77, a failure with 1 under CI,
// and a plain listing that runs with 0.
struct LabRunCase {
    const char* name;
    const char* command;
    bool underCi;
    int exitCode;
    const char* output;  // stdout and stderr together
};

class LabRunWithoutNamespaces : public ::testing::TestWithParam<LabRunCase> {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/lab-run-test.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_directory = pattern;
        const std::string unshare = m_directory + "/unshare";
        std::ofstream(unshare) << "#!/bin/sh\nexit 1\n";
        // Without the execute bits the search along PATH would pass over this file and find the
        // machine's own unshare.
        ASSERT_EQ(::chmod(unshare.c_str(), 0755), 0);
    }
    void TearDown() override {
        // The name is still empty if mkdtemp failed, and then there is nothing to remove.
        if (!m_directory.empty()) std::filesystem::remove_all(m_directory);
    }

    // Runs lab-run with the failing unshare; its exit code, and what it wrote in m_output.
    int Run(const std::string& command, bool underCi) {
        // CI is either set or removed, never inherited, so a case gives the same result on a build
        // server and on a desk. The old PATH stays behind the new directory, so the script still
        // finds its other tools.
        const std::string line = std::string("env ") + (underCi ? "CI=true" : "-u CI") +
                                 " PATH=" + m_directory + ":\"$PATH\" " QUORVANE_LAB_RUN " " +
                                 command + " 2>&1";
        FILE* pipe = ::popen(line.c_str(), "r");
        if (pipe == nullptr) return -1;
        char buffer[256];
        // The pipe is read to its end before pclose, so the script can finish writing and its exit
        // code is its own.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            m_output.append(buffer, n);
        const int status = ::pclose(pipe);
        // A script ended by a signal has no exit code; -1 matches no row of the table.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string m_directory;
    std::string m_output;
};

TEST_P(LabRunWithoutNamespaces, ListsButRunsNothing) {
    const LabRunCase& c = GetParam();
    EXPECT_EQ(Run(c.command, c.underCi), c.exitCode);
    EXPECT_EQ(m_output, c.output);
}

// The whole output is compared with this line, so a case that expects it also proves that the
// command never printed "ran".
constexpr const char* NO_LAB =
    "lab: cannot make a private network namespace (user namespaces unavailable)\n";

INSTANTIATE_TEST_SUITE_P(
    Commands, LabRunWithoutNamespaces,
    ::testing::Values(LabRunCase{"OtherCommandIsASkip", "/bin/echo ran", false, 77, NO_LAB},
                      LabRunCase{"OtherCommandFailsUnderCi", "/bin/echo ran", true, 1, NO_LAB},
                      LabRunCase{"ListingRunsWithoutANamespace", "/bin/echo --gtest_list_tests",
                                 false, 0, "--gtest_list_tests\n"},
                      LabRunCase{"ListingRunsUnderCiToo",
                                 "/bin/echo --gtest_list_tests --gtest_filter=A.B", true, 0,
                                 "--gtest_list_tests --gtest_filter=A.B\n"},
                      LabRunCase{"ListingFlagNotFirstIsNoListing",
                                 "/bin/echo ran --gtest_list_tests", false, 77, NO_LAB},
                      LabRunCase{"TwoNetworksCommandIsASkip", "--two-networks /bin/echo ran",
                                 false, 77, NO_LAB},
                      LabRunCase{"TwoNetworksListingRunsWithoutANamespace",
                                 "--two-networks /bin/echo --gtest_list_tests", false, 0,
                                 "--gtest_list_tests\n"}),
    [](const ::testing::TestParamInfo<LabRunCase>& info) { return info.param.name; });

}  // namespace
