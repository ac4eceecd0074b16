// SPDX-License-Identifier: MIT
// The simulator as a program: start-up checks, stopping, and configuration commands on the wire.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <thread>

#include "E2eSupport.h"
#include "core/wire/BoardRecord.h"
#include "support/Board.h"

namespace quorvane::e2e {
namespace {

using namespace std::chrono_literals;

// Runs the simulator to completion and gathers what it left behind. It suits runs that are
// expected to end by themselves: if Wait yields no exit code within PROGRAM_LIMIT, the result is
// -1, which matches neither the 1 nor the 2 the tests expect. The output is copied into the result
// because sim is destroyed on return.
ProgramResult RunSimulatorToItsEnd(const std::vector<std::string>& args,
                                   const ChildProcess::Options& options = {}) {
    std::vector<std::string> argv = {SimulatorPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess sim(argv, options);
    ProgramResult run;
    run.exitCode = sim.Wait(PROGRAM_LIMIT).value_or(-1);
    run.out = sim.Stdout();
    run.err = sim.Stderr();
    return run;
}

TEST(SimulatorStart, AnyAddressOutsideTheLabIsRefused) {
    ChildProcess::Options outside;
    // Both runs in this test share these options, so the flag alone makes the difference between
    // refusal and start.
    outside.environment["QUORVANE_IN_LAB"] = std::nullopt;
    const ProgramResult refused = RunSimulatorToItsEnd({"--bind", "0.0.0.0"}, outside);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("--bind 0.0.0.0"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--any-address-ok"), std::string::npos) << refused.err;
    // The allowed run below waits for this same word, so its absence here shows that the refused
    // run never got that far.
    EXPECT_EQ(refused.err.find("listening"), std::string::npos);

    // The explicit flag lets it start.
    std::vector<std::string> argv = {SimulatorPath(), "--bind", "0.0.0.0", "--any-address-ok"};
    ChildProcess allowed(argv, outside);
    EXPECT_TRUE(allowed.WaitForStderr("listening", START_LIMIT)) << allowed.Stderr();
}

TEST(SimulatorStart, BadArgumentsExitTwoBeforeAnySocket) {
    const ProgramResult run = RunSimulatorToItsEnd({"--count", "3", "--drop", "2"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("--drop 2"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("listening"), std::string::npos);
}

TEST(SimulatorStart, AnAddressThatIsNotOursFailsWithTheReason) {
    // The address must not belong to the machine running the test, or bind would succeed and the
    // simulator would keep running. Exit code 1 sets this system failure apart from the 2 given
    // for refused arguments.
    const ProgramResult run = RunSimulatorToItsEnd({"--bind", "192.0.2.99"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("bind(192.0.2.99:10004) error = "), std::string::npos) << run.err;
}

// The parameter is the number of the signal that stops the simulator.
class SimulatorStop : public ::testing::TestWithParam<int> {};

TEST_P(SimulatorStop, EndsCleanlyOnTheSignal) {
    // The 5 s delay far outlasts the 0.2 s scan, so the scan finds nothing and exits with 1 while
    // three replies are still pending.
    Simulator sim({"--count", "3", "--delay-ms", "5000"});
    // Replies waiting in the timer queue must not hold the simulator up.
    ASSERT_EQ(RunCli({"scan", "--timeout", "0.2"}).exitCode, 1);
    // Stopping before the request is logged could find an empty queue, and the count of unsent
    // datagrams below would not hold.
    ASSERT_TRUE(sim.Process().WaitForStderr("discovery request", START_LIMIT));
    EXPECT_EQ(sim.Stop(GetParam()), 0) << sim.Log();
    // sigabbrev_np leaves out the prefix: SIGINT gives "INT", so the text sought is "stopping on
    // SIGINT".
    EXPECT_NE(sim.Log().find(std::string("stopping on SIG") + sigabbrev_np(GetParam())),
              std::string::npos)
        << sim.Log();
    EXPECT_NE(sim.Log().find("3 datagrams not sent"), std::string::npos) << sim.Log();
}

INSTANTIATE_TEST_SUITE_P(Signals, SimulatorStop, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// A configuration command as a configuring program broadcasts it.
void SendConfigure(const char* macText, const char* ip, const char* name, std::uint16_t port,
                   std::uint16_t baud, bool dhcp) {
    const Ipv4Address address = ntohl(inet_addr(ip));
    // The parsed MAC is dereferenced unchecked, so macText must be valid.
    const testing::Board wanted{.mac = *ParseMac(macText),
                                .ipAddress = address,
                                .subnetMask = 0xFFFFFF00u,
                                .gateway = (address & 0xFFFFFF00u) | 1,
                                .dhcp = static_cast<std::uint8_t>(dhcp),
                                .deviceName = name,
                                .tcpPort = port,
                                .baudCode = baud};
    const std::vector<std::uint8_t> bytes = wanted.ConfigureCommandBytes();

    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    // A failed assertion leaves only this helper; the calling test continues.
    ASSERT_GE(fd, 0);
    // Linux refuses a send to the broadcast address unless SO_BROADCAST is set.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(ENET_UDP_PORT);
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    const ssize_t sent = ::sendto(fd, bytes.data(), bytes.size(), 0,
                                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
    ::close(fd);
    ASSERT_EQ(sent, static_cast<ssize_t>(bytes.size()));
}

// A failed scan yields an empty array, so callers see zero boards instead of a parse error.
nlohmann::json ScanBoards() {
    const ProgramResult run = RunCli({"scan", "--timeout", "1", "--format", "json"});
    if (run.exitCode != 0) return nlohmann::json::array();
    return nlohmann::json::parse(run.out)["devices"];
}

// Gives a JSON null when no device has this MAC.
nlohmann::json Find(const nlohmann::json& devices, const std::string& mac) {
    for (const auto& d : devices) {
        if (d["mac"] == mac) return d;
    }
    return nullptr;
}

TEST(Configuration, TheNamedBoardTakesTheSettingsOthersKeepTheirs) {
    Simulator sim(
        {"--count", "3", "--apply-delay-ms", "100", "--ignore-config-for", "02-51-56-00-00-03"});
    const nlohmann::json before = ScanBoards();
    ASSERT_EQ(before.size(), 3u);

    // One command for a board that obeys, one for a board told to ignore, one for a MAC nobody
    // has. Their values all differ, so settings applied to the wrong board would show.
    SendConfigure("02-51-56-00-00-01", "192.168.7.50", "Line 7", 515, 6, true);
    SendConfigure("02-51-56-00-00-03", "192.168.7.51", "Ignored", 516, 2, false);
    SendConfigure("00-0A-1B-2C-3D-4E", "192.168.7.52", "Stranger", 517, 1, false);

    // The change shows within a few scans; each scan takes one second, the delay is 0.1 s.
    nlohmann::json after;
    // Stops at the first scan showing the new address; after ten, the last result goes to the
    // checks below and fails there.
    for (int attempt = 0; attempt < 10; ++attempt) {
        after = ScanBoards();
        if (Find(after, "02-51-56-00-00-01").value("ip_address", "") == "192.168.7.50") break;
    }
    const nlohmann::json changed = Find(after, "02-51-56-00-00-01");
    ASSERT_FALSE(changed.is_null()) << after.dump();
    EXPECT_EQ(changed["ip_address"], "192.168.7.50");
    EXPECT_EQ(changed["subnet_mask"], "255.255.255.0");
    EXPECT_EQ(changed["gateway"], "192.168.7.1");
    EXPECT_EQ(changed["dhcp"], true);
    EXPECT_EQ(changed["device_name"], "Line 7");
    EXPECT_EQ(changed["tcp_port"], 515);
    // Baud code 6 from the command is reported as a rate.
    EXPECT_EQ(changed["baud"], 57600);
    const nlohmann::json was = Find(before, "02-51-56-00-00-01");
    // SendConfigure sets none of these, so they must survive the change.
    for (const char* key :
         {"serial_number", "firmware_version", "firmware_date", "device_type", "dsw"}) {
        EXPECT_EQ(changed[key], was[key]) << key;
    }
    // The board that ignores commands and the one not addressed are as they were.
    EXPECT_EQ(Find(after, "02-51-56-00-00-02"), Find(before, "02-51-56-00-00-02"));
    EXPECT_EQ(Find(after, "02-51-56-00-00-03"), Find(before, "02-51-56-00-00-03"));
    // The command for the unknown MAC must not add a board.
    EXPECT_EQ(after.size(), 3u);
    EXPECT_NE(sim.Log().find("02-51-56-00-00-03: ignored, the board ignores"), std::string::npos)
        << sim.Log();
    EXPECT_NE(sim.Log().find("00-0A-1B-2C-3D-4E: ignored, no such board"), std::string::npos)
        << sim.Log();
}

}  // namespace
}  // namespace quorvane::e2e
