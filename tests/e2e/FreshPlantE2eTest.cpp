// SPDX-License-Identifier: MIT
// A fresh plant, in the lab with two networks: 200 simulated boards at one factory address in
// board network 0, where a host already holds one address of the range. plan allocate passes
// over it, plan apply gives every board its own address in one verified pass, and a plan that
// gives the held address anyway is refused with nothing sent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "E2eSupport.h"
#include "core/wire/BoardRecord.h"
#include "lab/LabCheck.h"
#include "lab/LabNetworks.h"

namespace quorvane::e2e {
namespace {

const char* const FACTORY = "192.0.2.99";
const char* const HELD = "192.0.2.150";
const char* const RANGE = "192.0.2.100-192.0.3.60";
// util-linux, which the lab needs anyway.
const char* const SETPRIV = "/usr/bin/setpriv";

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// quorvane-cli through lan0 with CAP_NET_RAW dropped, as an unprivileged user runs it.
ProgramResult RunCliWithoutRawPackets(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {SETPRIV, "--inh-caps=-net_raw", "--bounding-set=-net_raw",
                                     QUORVANE_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"--interface", "lan0"});
    ChildProcess cli(argv, {});
    ProgramResult run;
    run.exitCode = cli.Wait(PROGRAM_LIMIT).value_or(-1);
    run.out = cli.Stdout();
    run.err = cli.Stderr();
    return run;
}

TEST(FreshPlant, TwoHundredBoardsAtOneAddressGetTheRangeButTheHeldAddressInOneVerifiedPass) {
    if (!lab::InsidePrivateLab()) GTEST_SKIP() << "only inside tests/lab/lab-run";
    const auto networks = lab::TwoNetworkLab();
    if (!networks) GTEST_SKIP() << "runs in the lab with two networks (lab-run --two-networks)";
    const std::string peer = (*networks)[0].peer;
    // The host that holds an address of the range: board network 0's own end of the link.
    ASSERT_EQ(std::system(lab::InBoardNetworkCommand(
                              0, {"ip", "addr", "add", std::string(HELD) + "/24", "dev", peer})
                              .c_str()),
              0);
    const auto hostMac = lab::LinkMac(lab::CommandOutput(
        lab::InBoardNetworkCommand(0, {"ip", "-o", "link", "show", "dev", peer})));
    ASSERT_TRUE(hostMac);
    const std::string hostMacText = FormatMac(6, hostMac->data());

    Simulator sim({"--count", "200", "--shared-address", FACTORY, "--apply-delay-ms", "100"},
                  ChildProcess::Options{}, 0);
    TempFile planFile("");
    const ProgramResult allocated =
        RunCli({"plan", "allocate", "--range", RANGE, "--only-address", FACTORY, "--mask",
                "255.255.0.0", "--timeout", "1", "--require-probe", "--output", planFile.Path()});
    ASSERT_EQ(allocated.exitCode, 0) << allocated.err;
    EXPECT_NE(allocated.err.find(std::string(HELD) + " skipped: held by a host with MAC " +
                                 hostMacText + " (it answers ARP for it)"),
              std::string::npos)
        << allocated.err;
    EXPECT_NE(allocated.err.find("192.0.2.255 skipped: the broadcast address of lan0's subnet"),
              std::string::npos)
        << allocated.err;
    const auto rows = ParseCsv(ReadFile(planFile.Path()));
    ASSERT_EQ(rows.size(), 201u);
    ASSERT_EQ(rows[0],
              (std::vector<std::string>{"mac", "serial_number", "ip_address", "subnet_mask"}));
    std::set<std::string> given;
    for (std::size_t r = 1; r < rows.size(); ++r) given.insert(rows[r][2]);
    EXPECT_EQ(given.size(), 200u) << "an address of its own for each board";
    EXPECT_EQ(given.count(HELD), 0u);
    EXPECT_EQ(rows[1][2], "192.0.2.100");
    EXPECT_EQ(rows[200][2], "192.0.3.45") << "154 of 192.0.2.x, then 192.0.3.0-45";

    const ProgramResult applied = RunCli(
        {"plan", "apply", planFile.Path(), "--timeout", "1", "--wait", "0.5", "--require-probe"});
    ASSERT_EQ(applied.exitCode, 0) << applied.err << applied.out;
    EXPECT_NE(applied.out.find("200 rows: 200 configured, 0 unchanged, 0 unconfirmed, 0 not "
                               "found; 200 commands sent"),
              std::string::npos)
        << applied.out;
    EXPECT_EQ(Count(sim.Log(), "discovery request from"), 3u)
        << "allocate's scan, apply's scan, one verifying scan";
    EXPECT_EQ(Count(sim.Log(), "configuration command from"), 200u);

    // Every board now answers at its own address.
    const ProgramResult scan = RunCli({"scan", "--timeout", "1", "--format", "csv"});
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    const auto boards = ParseCsv(scan.out);
    ASSERT_EQ(boards.size(), 201u);
    const auto column = static_cast<std::size_t>(
        std::find(boards[0].begin(), boards[0].end(), "ip_address") - boards[0].begin());
    std::set<std::string> reported;
    for (std::size_t r = 1; r < boards.size(); ++r) reported.insert(boards[r].at(column));
    EXPECT_EQ(reported, given);

    // A hand-made plan giving the held address is refused; nothing is sent for it.
    TempFile handMade("mac,ip_address\n" + rows[1][0] + "," + HELD + "\n");
    const ProgramResult refused = RunCli({"plan", "apply", handMade.Path(), "--timeout", "1"});
    EXPECT_EQ(refused.exitCode, 2) << refused.err;
    EXPECT_NE(refused.err.find("line 2: the address " + std::string(HELD) +
                               " is held by a host with MAC " + hostMacText),
              std::string::npos)
        << refused.err;
    const ProgramResult configure =
        RunCli({"configure", rows[2][0], "--ip", HELD, "--timeout", "1", "--expect", "1"});
    EXPECT_EQ(configure.exitCode, 2) << configure.err;
    EXPECT_NE(configure.err.find("configure: the address " + std::string(HELD) +
                                 " is held by a host with MAC " + hostMacText),
              std::string::npos)
        << configure.err;
    EXPECT_EQ(Count(sim.Log(), "configuration command from"), 200u) << "nothing sent";

    // Without CAP_NET_RAW the probe is one line, or with --require-probe an error.
    const ProgramResult required =
        RunCliWithoutRawPackets({"configure", rows[3][0], "--ip", "192.0.3.200", "--timeout", "1",
                                 "--expect", "1", "--require-probe"});
    EXPECT_EQ(required.exitCode, 2) << required.err;
    EXPECT_NE(required.err.find("the address probe cannot run: raw packets need CAP_NET_RAW"),
              std::string::npos)
        << required.err;
    EXPECT_EQ(Count(sim.Log(), "configuration command from"), 200u) << "nothing sent";
    const ProgramResult skipped = RunCliWithoutRawPackets(
        {"configure", rows[3][0], "--ip", "192.0.3.200", "--timeout", "1", "--expect", "1"});
    EXPECT_EQ(skipped.exitCode, 0) << skipped.err;
    EXPECT_NE(skipped.err.find("address probe skipped: raw packets need CAP_NET_RAW"),
              std::string::npos)
        << skipped.err;
    EXPECT_NE(skipped.err.find("setcap cap_net_raw+ep"), std::string::npos);
    EXPECT_EQ(Count(sim.Log(), "configuration command from"), 201u);
}

}  // namespace
}  // namespace quorvane::e2e
