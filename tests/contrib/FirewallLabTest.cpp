// SPDX-License-Identifier: MIT
// A desktop's stateful firewall in the lab. The boards sit in a network namespace of their own
// behind lan0p, as on a real LAN, so their replies arrive on lan0 from 192.0.2.2 while the
// request went to 255.255.255.255: connection tracking does not take them for answers and the
// rule set drops them, until the README's one rule accepts UDP from source port 10004.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "cli/FirewallHint.h"
#include "contrib/ExternalTools.h"
#include "e2e/E2eSupport.h"
#include "lab/LabCheck.h"

using namespace quorvane;
using namespace quorvane::contrib;

namespace {

// New inbound traffic dropped, answers to this machine's own traffic accepted: what ufw and
// firewalld set up on a desktop.
const char* const STATEFUL_RULES = R"(table inet filter {
  chain input {
    type filter hook input priority 0; policy drop;
    ct state established,related accept
    iif lo accept
  }
}
)";

// nft changes the rules of the namespace it runs in, and a drop policy on the machine's own
// would cut the machine off: only a namespace made for this test may get one.
std::string WhyNotAFreshNamespace() {
    if (!lab::InsidePrivateLab()) return "not inside tests/lab/lab-run";
    std::error_code error;
    const std::string self = std::filesystem::read_symlink("/proc/self/ns/net", error).string();
    if (error || self.empty()) return "cannot read /proc/self/ns/net";
    const char* recorded = std::getenv("QUORVANE_LAB_OUTSIDE_NETNS");
    std::string outside = recorded ? recorded : "";
    if (outside.find("net:") == std::string::npos) {
        return "lab-run did not record the namespace it was started in";
    }
    const std::string pid1 = std::filesystem::read_symlink("/proc/1/ns/net", error).string();
    if (!error) outside += " " + pid1;
    std::istringstream words(outside);
    std::string word;
    while (words >> word) {
        if (word == self) return "this is the machine's network namespace " + word;
    }
    return {};
}

std::string Tool(const std::string& name) {
    const std::string path = FindProgram(name);
    if (path.empty()) throw std::runtime_error(name + " is not installed");
    return path;
}

void Must(const std::vector<std::string>& argv) {
    const ProgramRun run = RunProgram(argv);
    if (run.status != 0) {
        throw std::runtime_error(argv[0] + " failed (" + std::to_string(run.status) +
                                 "): " + run.err);
    }
}

// The boards' side of the LAN: lan0p, 192.0.2.2, moved into a namespace of its own.
class BoardHost {
public:
    BoardHost()
        : m_holder({Tool("unshare"), "-n", Tool("sh"), "-c", "echo $$ >&2; exec sleep 300"}, {}) {
        if (!m_holder.WaitForStderr("\n", e2e::START_LIMIT)) {
            throw std::runtime_error("the boards' namespace did not start");
        }
        const std::string pid = m_holder.Stderr().substr(0, m_holder.Stderr().find('\n'));
        m_enter = {Tool("nsenter"), "--net=/proc/" + pid + "/ns/net"};
        const std::string ip = Tool("ip");
        Must({ip, "link", "set", "lan0p", "netns", pid});
        Inside({ip, "link", "set", "lo", "up"});
        Inside({ip, "addr", "add", "192.0.2.2/24", "dev", "lan0p"});
        Inside({ip, "link", "set", "lan0p", "up"});
    }

    // The simulator, listening there. Its namespace holds only lo and lan0p, so the any-address
    // is the lab's LAN; it is not the lab by name, hence --any-address-ok.
    std::unique_ptr<e2e::ChildProcess> StartSimulator(const std::vector<std::string>& args) {
        std::vector<std::string> argv = m_enter;
        argv.insert(argv.end(), {e2e::SimulatorPath(), "--bind", "0.0.0.0", "--any-address-ok"});
        argv.insert(argv.end(), args.begin(), args.end());
        auto sim = std::make_unique<e2e::ChildProcess>(argv, e2e::ChildProcess::Options{});
        if (!sim->WaitForStderr("listening", e2e::START_LIMIT)) {
            throw std::runtime_error("the simulator did not start: " + sim->Stderr());
        }
        return sim;
    }

private:
    void Inside(std::vector<std::string> argv) {
        argv.insert(argv.begin(), m_enter.begin(), m_enter.end());
        Must(argv);
    }

    e2e::ChildProcess m_holder;
    std::vector<std::string> m_enter;
};

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

std::size_t BoardsListed(const e2e::ProgramResult& scan) {
    if (scan.exitCode != 0) return 0;
    return nlohmann::json::parse(scan.out).at("devices").size();
}

TEST(FirewallLab, StatefulRulesDropTheRepliesWithAHintAndTheSourcePortRuleLetsThemIn) {
    const std::string nft = FindProgram("nft");
    if (nft.empty()) GTEST_SKIP() << "nft is not installed (Debian package nftables)";
    const std::string why = WhyNotAFreshNamespace();
    ASSERT_EQ(why, "") << "no firewall rules are set outside a fresh namespace";

    BoardHost host;
    const auto sim = host.StartSimulator({"--count", "3"});
    const std::vector<std::string> scan = {"scan", "--timeout", "1", "--format", "json"};

    const e2e::ProgramResult open = e2e::RunCli(scan);
    EXPECT_EQ(BoardsListed(open), 3u) << open.err;
    EXPECT_EQ(open.err.find("Hint:"), std::string::npos) << "nothing tracks connections yet";

    TempDirectory dir;
    std::ofstream(dir.Path() / "stateful.nft") << STATEFUL_RULES;
    Must({nft, "-f", (dir.Path() / "stateful.nft").string()});
    const e2e::ProgramResult closed = e2e::RunCli(scan);
    EXPECT_EQ(closed.exitCode, 1) << closed.out;
    EXPECT_NE(closed.err.find("No devices found"), std::string::npos) << closed.err;
    EXPECT_NE(closed.err.find(cli::FIREWALL_HINT), std::string::npos) << closed.err;
    EXPECT_EQ(Count(sim->Stderr(), "discovery request from 192.0.2.1:"), 2u)
        << "the boards heard both requests; the firewall dropped their replies\n"
        << sim->Stderr();

    Must({nft, "insert", "rule", "inet", "filter", "input", "udp", "sport", "10004", "accept"});
    const e2e::ProgramResult fixed = e2e::RunCli(scan);
    EXPECT_EQ(BoardsListed(fixed), 3u) << fixed.err;
}

}  // namespace
