// SPDX-License-Identifier: MIT
// The address probe before configure and plan send anything: a host answering for an address
// to be given refuses it, a missing capability is one line or, when required, an error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "CliOnFakeNetwork.h"
#include "support/Board.h"

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// Runs configure, plan apply and plan check on a fake network and checks when the address probe
// lets commands out. ProbedRun supplies two boards and a fake prober; a case first says which MAC
// holds which address or that probing is unavailable, then calls the run with its arguments. It
// then reads the exit code, the error text, the addresses asked about and the number of configure
// packets. Each scenario has its own ProbedRun, so these counts belong to a single command.
const MacAddress PLC{0x00, 0x1B, 0x1B, 0x10, 0x20, 0x30};

// Dereferences the parse result unchecked, so it is for well-formed literals only.
Ipv4Address Ip(const char* text) { return *ParseIpv4(text); }

// A file in a private directory, removed with it.
class TempDir {
public:
    TempDir() {
        // mkdtemp() writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/quorvane-probe-test-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_directory = pattern;
    }
    ~TempDir() {
        // The overload with an error code does not throw for file system errors, which would end
        // the program if it left a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_directory, ignored);
    }
    std::string Write(const std::string& name, const std::string& text) const {
        const std::string path = m_directory + "/" + name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // when a command opens it.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Only builds the name and creates nothing; it is for files that the command itself writes.
    std::string Path(const std::string& name) const { return m_directory + "/" + name; }

private:
    std::string m_directory;
};

// Boards 0x41 and 0x42 at 192.168.0.41 and .42 on eth0 (index 2), taking what is sent them;
// the fake network's probe answers as prober->held says.
struct ProbedRun : CliOnFakeNetwork {
    ProbedRun() {
        for (std::uint8_t last = 0x41; last <= 0x42; ++last) {
            replies.push_back(Board{.mac = MacEndingIn(last),
                                    .serialNumber = "SN" + std::to_string(last),
                                    .ipAddress = Ip("192.168.0.0") + last - 0x41 + 41}
                                  .Wire());
        }
        prober = std::make_shared<FakeAddressProber>();
        // Each call replays, in order, everything the transports made so far have sent. Repeating
        // a command changes nothing, since Obey only assigns an address and the latest one stands.
        // This is how a later scan gets to see the new address.
        beforeMake = [this](std::size_t, CliOnFakeNetwork&) {
            for (const auto& t : made) {
                for (const auto& sent : t->sent) Obey(sent);
            }
        };
    }
    // Copies only the address into the board with the same MAC. A changed name or DHCP setting
    // never shows in the replies, and the cases that send one use --no-verify. The packet must
    // hold at least ENET_PACKET_SIZE bytes.
    void Obey(const std::vector<std::uint8_t>& sent) {
        BoardRecord c;
        std::memcpy(&c, sent.data(), ENET_PACKET_SIZE);
        // Discovery requests pass through here as well and must leave the boards alone.
        if (c.operation != ENET_OP_CONFIGURE) return;
        for (BoardRecord& b : replies) {
            if (std::memcmp(b.mac, c.mac, 6) == 0) b.ipAddress = c.ipAddress;
        }
    }
    std::size_t CommandsSent() const {
        std::size_t n = 0;
        for (const auto& t : made) {
            // Byte 6 is the operation, so discovery requests are not counted; at() throws if a
            // packet is too short to have one.
            for (const auto& d : t->sent) n += d.at(6) == ENET_OP_CONFIGURE ? 1 : 0;
        }
        return n;
    }
};

TEST(ConfigureProbe, AHeldAddressIsRefusedNamingItsMacAndNothingIsSent) {
    ProbedRun run;
    run.prober->held[Ip("192.168.0.77")] = PLC;
    EXPECT_EQ(run({"configure", "00-0A-1B-2C-3D-41", "--ip", "192.168.0.77"}), 2);
    EXPECT_NE(run.err.str().find("configure: the address 192.168.0.77 is held by a host with MAC "
                                 "00-1B-1B-10-20-30 (it answers ARP for it); nothing was sent"),
              std::string::npos)
        << run.err.str();
    // The scan that finds the board still went out; it is the configure packets that must be
    // absent.
    EXPECT_EQ(run.CommandsSent(), 0u);
    ASSERT_EQ(run.prober->calls.size(), 1u);
    EXPECT_EQ(run.prober->calls[0], (std::vector<ProbeRequest>{{Ip("192.168.0.77"), 2}}))
        << "probed on the link the board was heard on";

    // No entry in held means that no host answers, so the same command goes through and prints
    // nothing on stderr.
    ProbedRun free;
    EXPECT_EQ(free({"configure", "00-0A-1B-2C-3D-41", "--ip", "192.168.0.78"}), 0)
        << free.err.str();
    EXPECT_EQ(free.CommandsSent(), 1u);
    EXPECT_EQ(free.err.str(), "");
}

TEST(ConfigureProbe, TheBoardsOwnAddressAndTheBoardItselfAnsweringAreNoConflict) {
    ProbedRun keeps;
    keeps.prober->held[Ip("192.168.0.41")] = MacEndingIn(0x41);
    EXPECT_EQ(keeps({"configure", "00-0A-1B-2C-3D-41", "--ip", "192.168.0.41", "--name", "X",
                     "--no-verify"}),
              0)
        << keeps.err.str();
    EXPECT_TRUE(keeps.prober->calls.empty()) << "the address it keeps is not probed";

    // A board that answers ARP for the address it is about to get (set by hand, say).
    ProbedRun itself;
    // The address is new to the board, so it is probed, but the MAC that answers is the one being
    // configured.
    itself.prober->held[Ip("192.168.0.90")] = MacEndingIn(0x41);
    EXPECT_EQ(itself({"configure", "00-0A-1B-2C-3D-41", "--ip", "192.168.0.90"}), 0)
        << itself.err.str();
    EXPECT_EQ(itself.prober->calls.size(), 1u);

    ProbedRun dhcp;
    EXPECT_EQ(dhcp({"configure", "00-0A-1B-2C-3D-41", "--dhcp", "on", "--no-verify"}), 0);
    EXPECT_TRUE(dhcp.prober->calls.empty()) << "no static address given";
}

// A row sets what the prober reports and which flags are added, then gives the expected exit code,
// configure packets and error texts.
struct Unprobed {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in the table.
    const char* name;
    ProbeResult::Status status;
    std::vector<std::string> flags;
    int exitCode;
    std::size_t commands;
    std::vector<const char*> err;  // each in stderr; none: stderr empty
};
// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the row.
void PrintTo(const Unprobed& c, std::ostream* os) { *os << c.name; }

class ProbeUnavailable : public ::testing::TestWithParam<Unprobed> {};

TEST_P(ProbeUnavailable, IsOneLineOrWithRequireProbeAnErrorWithNothingSent) {
    const Unprobed& c = GetParam();
    ProbedRun run;
    run.prober->status = c.status;
    run.prober->error = EPERM;
    std::vector<std::string> args = {"configure", "00-0A-1B-2C-3D-41", "--ip", "192.168.0.77"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    EXPECT_EQ(run(args), c.exitCode) << run.err.str();
    EXPECT_EQ(run.CommandsSent(), c.commands);
    for (const char* text : c.err) {
        EXPECT_NE(run.err.str().find(text), std::string::npos) << text << " in\n" << run.err.str();
    }
    if (c.err.empty()) {
        EXPECT_EQ(run.err.str(), "");
    } else {
        // The first line break being the last character means there is no second line.
        EXPECT_EQ(run.err.str().find('\n'), run.err.str().size() - 1) << "one line";
    }
}

// The same missing permission gives three results: by default a notice and one command, with
// --require-probe an error and no command, and with --no-probe one command and silence.
INSTANTIATE_TEST_SUITE_P(
    Capability, ProbeUnavailable,
    ::testing::Values(
        Unprobed{"NoCapabilitySkipsSayingHowToGrantIt",
                 ProbeResult::Status::NotPermitted,
                 {},
                 0,
                 1,
                 {"quorvane-cli: address probe skipped: raw packets need CAP_NET_RAW",
                  "setcap cap_net_raw+ep", "AmbientCapabilities=CAP_NET_RAW"}},
        Unprobed{"RequireProbeMakesItStatus2",
                 ProbeResult::Status::NotPermitted,
                 {"--require-probe"},
                 2,
                 0,
                 {"the address probe cannot run: raw packets need CAP_NET_RAW",
                  "--require-probe: nothing was sent"}},
        Unprobed{"AFailedProbeSaysWhy",
                 ProbeResult::Status::Failed,
                 {},
                 0,
                 1,
                 {"address probe skipped: socket(AF_PACKET): failed"}},
        Unprobed{"NoProbeIsSilent", ProbeResult::Status::NotPermitted, {"--no-probe"}, 0, 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigureProbe, NoProbeAndRequireProbeTogetherAreRefused) {
    ProbedRun run;
    EXPECT_EQ(run({"configure", "00-0A-1B-2C-3D-41", "--ip", "192.168.0.77", "--no-probe",
                   "--require-probe"}),
              2);
    // No transport was made, so the refusal comes even before the scan for the board.
    EXPECT_TRUE(run.made.empty());
}

TEST(PlanProbe, AHeldAddressRefusesThePlanNamingRowAndMacWhileASwapIsFine) {
    TempDir dir;
    // Row 2 takes 0x42's address while 0x42 moves on: 0x42 answering for it holds nothing
    // against the plan. Row 3's address answers from a host outside it.
    const std::string plan = dir.Write("plan.csv",
                                       "mac,ip_address\n"
                                       "00-0A-1B-2C-3D-41,192.168.0.42\n"
                                       "00-0A-1B-2C-3D-42,192.168.0.77\n");
    ProbedRun run;
    run.prober->held[Ip("192.168.0.42")] = MacEndingIn(0x42);
    run.prober->held[Ip("192.168.0.77")] = PLC;
    const std::string report = dir.Path("report.json");
    EXPECT_EQ(run({"plan", "apply", plan, "--report", report}), 2);
    EXPECT_EQ(run.err.str(),
              "quorvane-cli: " + plan +
                  ": the plan is refused, nothing was sent:\n"
                  "  line 3: the address 192.168.0.77 is held by a host with MAC 00-1B-1B-10-20-30 "
                  "(it answers ARP for it)\n");
    EXPECT_EQ(run.CommandsSent(), 0u);
    // Both addresses go out in one call, in the order of the rows.
    ASSERT_EQ(run.prober->calls.size(), 1u);
    EXPECT_EQ(run.prober->Asked(),
              (std::vector<Ipv4Address>{Ip("192.168.0.42"), Ip("192.168.0.77")}));
    // The report is written for a refused plan too, with the same words as on stderr.
    std::ifstream in(report);
    const nlohmann::json written = nlohmann::json::parse(in);
    EXPECT_EQ(written["rows"][1]["outcome"], "refused");
    EXPECT_EQ(written["rows"][1]["conflicts"][0],
              "line 3: the address 192.168.0.77 is held by a host with MAC 00-1B-1B-10-20-30 (it "
              "answers ARP for it)");

    ProbedRun check;
    check.prober->held = run.prober->held;
    EXPECT_EQ(check({"plan", "check", plan}), 2) << "plan check probes as it scans";
    EXPECT_NE(check.err.str().find("line 3: the address 192.168.0.77 is held"), std::string::npos);

    ProbedRun offline;
    EXPECT_EQ(offline({"plan", "check", plan, "--offline"}), 0);
    // With --offline the prober is not called at all, and the plan passes on its contents alone.
    EXPECT_TRUE(offline.prober->calls.empty());

    // A row that keeps its board's address probes nothing: the board answers for it itself.
    const std::string keeps = dir.Write("keeps.csv",
                                        "mac,ip_address\n"
                                        "00-0A-1B-2C-3D-41,192.168.0.41\n"
                                        "00-0A-1B-2C-3D-42,192.168.0.77\n");
    ProbedRun kept;
    kept.prober->held[Ip("192.168.0.41")] = MacEndingIn(0x41);
    EXPECT_EQ(kept({"plan", "apply", keeps}), 0) << kept.err.str();
    // Only the address that changes is asked about.
    EXPECT_EQ(kept.prober->Asked(), (std::vector<Ipv4Address>{Ip("192.168.0.77")}));

    // Without the outside host the same plan passes, and each of its two rows sends one command.
    ProbedRun swap;
    swap.prober->held[Ip("192.168.0.42")] = MacEndingIn(0x42);
    EXPECT_EQ(swap({"plan", "apply", plan}), 0) << swap.err.str();
    EXPECT_EQ(swap.CommandsSent(), 2u);
}

TEST(PlanProbe, RequireProbeWithoutTheCapabilityStopsThePlanBeforeAnythingIsSent) {
    TempDir dir;
    const std::string plan =
        dir.Write("plan.csv", "mac,ip_address\n00-0A-1B-2C-3D-41,192.168.0.50\n");
    ProbedRun run;
    run.prober->status = ProbeResult::Status::NotPermitted;
    run.prober->error = EPERM;
    EXPECT_EQ(run({"plan", "apply", plan, "--require-probe"}), 2);
    EXPECT_EQ(run.CommandsSent(), 0u);
    EXPECT_NE(run.err.str().find("--require-probe: nothing was sent"), std::string::npos);

    // Without the flag the same missing permission costs only a notice, and the plan's one command
    // is sent.
    ProbedRun skipped;
    skipped.prober->status = ProbeResult::Status::NotPermitted;
    skipped.prober->error = EPERM;
    EXPECT_EQ(skipped({"plan", "apply", plan}), 0) << skipped.err.str();
    EXPECT_EQ(skipped.CommandsSent(), 1u);
    EXPECT_NE(skipped.err.str().find("address probe skipped"), std::string::npos);
}

}  // namespace
