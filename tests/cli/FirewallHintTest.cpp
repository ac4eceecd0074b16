// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "CliOnFakeNetwork.h"
#include "cli/FirewallHint.h"
#include "support/Board.h"

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// A stand-in for /proc holding only the count of tracked connections, or nothing.
class FakeProc {
public:
    // A missing count and an empty one are different cases: nullopt leaves the root directory
    // bare, while an empty string still creates the file with nothing in it. mkdtemp writes the
    // chosen name into its argument, so the pattern is a writable array.
    explicit FakeProc(std::optional<std::string> count) {
        char pattern[] = "/tmp/quorvane-proc-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_root = pattern;
        if (!count) return;
        std::filesystem::create_directories(m_root / "sys/net/netfilter");
        std::ofstream(m_root / "sys/net/netfilter/nf_conntrack_count") << *count;
    }
    ~FakeProc() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    const std::filesystem::path& Root() const { return m_root; }

private:
    std::filesystem::path m_root;
};

TEST(ConnectionTracking, IsActiveOnlyWhileTheKernelTracksConnections) {
    const struct {
        std::optional<std::string> count;
        bool active;
    } cases[] = {
        {std::nullopt, false},  // no conntrack module
        {"0\n", false},         // loaded, but nothing in this namespace uses it
        {"1\n", true},
        {"48213\n", true},
        {"", false},
        {"many\n", false},
    };
    for (const auto& c : cases) {
        // Each case gets a root of its own, removed at the end of the iteration, so no count file
        // is left for the next case to read.
        FakeProc proc(c.count);
        EXPECT_EQ(cli::ConnectionTrackingActive(proc.Root()), c.active)
            << (c.count ? "count " + *c.count : "no count file");
    }
}

TEST(CliScan, NoBoardUnderConnectionTrackingAddsTheFirewallHint) {
    CliOnFakeNetwork run;
    run.connectionTracking = true;
    EXPECT_EQ(run({"scan", "--timeout", "1"}), 1);
    EXPECT_EQ(run.err.str(), "No devices found\n" + std::string(cli::FIREWALL_HINT) + "\n");
    EXPECT_EQ(run.out.str(), "");
}

// Tracking is on here as well, so the empty error stream shows that the hint depends on the scan's
// result too, and not on tracking alone.
TEST(CliScan, BoardsFoundUnderConnectionTrackingNeedNoHint) {
    CliOnFakeNetwork run;
    run.connectionTracking = true;
    run.replies = {Board{.serialNumber = "SN1", .deviceName = "One"}.Wire()};
    EXPECT_EQ(run({"scan", "--timeout", "1"}), 0);
    EXPECT_EQ(run.err.str(), "");
}

}  // namespace
