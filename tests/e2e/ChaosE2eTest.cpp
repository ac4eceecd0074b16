// SPDX-License-Identifier: MIT
// quorvane-cli against boards that misbehave, a hostile LAN and a link that fails, with every
// datagram of the lab captured: what a scan lists must be what the boards sent, and nothing but
// a configure ever sends a configuration command.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "E2eSupport.h"
#include "WireCapture.h"
#include "core/network/PosixUdpTransport.h"
#include "core/wire/BoardRecord.h"

namespace quorvane::e2e {
namespace {

constexpr std::uint32_t LAN0_ADDRESS = 0xC0000201;  // 192.0.2.1
constexpr std::uint32_t LAN0P_ADDRESS = 0xC0000202;  // 192.0.2.2

std::string MacOf(const std::vector<std::uint8_t>& payload) {
    return FormatMac(6, payload.data() + offsetof(BoardRecord, mac));
}

// The MACs of the boards' well-formed replies on the wire, with how often each was sent.
std::map<std::string, int> RepliedMacs(WireCapture& capture) {
    std::map<std::string, int> macs;
    for (const WireDatagram& d : capture.FromBoards()) {
        if (d.payload.size() == ENET_PACKET_SIZE) ++macs[MacOf(d.payload)];
    }
    return macs;
}

std::map<std::string, int> ListedMacs(const ProgramResult& run) {
    std::map<std::string, int> macs;
    const nlohmann::json doc = nlohmann::json::parse(run.out);
    for (const nlohmann::json& device : doc.at("devices")) ++macs[device.at("mac")];
    return macs;
}

bool IsDiscoveryRequest(const std::vector<std::uint8_t>& payload) {
    const PacketBytes request = ToBytes(MakeDiscoveryRequest());
    return payload.size() == request.size() &&
           std::equal(payload.begin(), payload.end(), request.begin());
}

// Every datagram sent to the boards is the discovery request, byte for byte.
void ExpectOnlyRequests(WireCapture& capture) {
    const std::vector<WireDatagram> sent = capture.ToBoards();
    EXPECT_FALSE(sent.empty()) << "no request on the wire";
    for (const WireDatagram& d : sent) {
        EXPECT_TRUE(IsDiscoveryRequest(d.payload))
            << "a datagram other than the request, " << d.payload.size() << " bytes, operation "
            << (d.payload.size() > 6 ? int{d.payload[6]} : -1);
    }
}

// Runs quorvane-cli with a bound on its run; -1 when it had to be killed.
ProgramResult RunCliWithin(const std::vector<std::string>& args,
                           std::chrono::milliseconds limit) {
    std::vector<std::string> argv = {QUORVANE_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    // Through one of the lab's two veth ends, as RunCli does: each board is heard once.
    if (std::find(args.begin(), args.end(), "--interface") == args.end()) {
        argv.insert(argv.end(), {"--interface", "lan0"});
    }
    ChildProcess cli(argv, {});
    ProgramResult run;
    run.exitCode = cli.Wait(limit).value_or(-1);
    run.out = cli.Stdout();
    run.err = cli.Stderr();
    return run;
}

// Waits until the capture holds a datagram to the boards.
bool WaitForRequest(WireCapture& capture, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (!capture.ToBoards().empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void Shell(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

struct FaultCase {
    const char* name;
    std::vector<std::string> faults;
};

class BoardFaults : public ::testing::TestWithParam<FaultCase> {};

// Dropped, repeated and malformed replies: the scan lists every board whose well-formed reply
// reached it and no other, each no more often than its reply came, and sends only requests.
TEST_P(BoardFaults, ListsEveryBoardThatRepliedAndOnlyThose) {
    constexpr int BOARDS = 40;
    WireCapture capture;
    std::vector<std::string> args = {"--count", std::to_string(BOARDS), "--seed", "9"};
    args.insert(args.end(), GetParam().faults.begin(), GetParam().faults.end());
    Simulator sim(args);
    const ProgramResult run = RunCliWithin({"scan", "--timeout", "1", "--format", "json"},
                                           PROGRAM_LIMIT);
    sim.Stop(SIGTERM);
    capture.Stop();
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const std::map<std::string, int> replied = RepliedMacs(capture);
    const std::map<std::string, int> listed = ListedMacs(run);
    ASSERT_FALSE(replied.empty());
    for (const auto& [mac, times] : replied) {
        EXPECT_GE(listed.count(mac), 1U) << mac << " replied and is not listed";
    }
    for (const auto& [mac, times] : listed) {
        ASSERT_EQ(replied.count(mac), 1U) << mac << " is listed and never replied";
        EXPECT_LE(times, replied.at(mac)) << mac;
    }
    ExpectOnlyRequests(capture);
}

INSTANTIATE_TEST_SUITE_P(
    Chaos, BoardFaults,
    ::testing::Values(FaultCase{"Drop", {"--drop", "0.4"}},
                      FaultCase{"Duplicate", {"--duplicate", "0.5"}},
                      FaultCase{"Malformed", {"--malformed"}},
                      FaultCase{"All", {"--drop", "0.3", "--duplicate", "0.5", "--malformed",
                                        "--delay-ms", "0-200"}}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// Replies that come after the window are not waited for: the scan ends on time and says that
// nobody answered, in every format's empty form.
TEST(Chaos, RepliesPastTheWindowAreNotWaitedFor) {
    WireCapture capture;
    Simulator sim({"--count", "5", "--delay-ms", "3000-3500"});
    const ProgramResult run = RunCliWithin({"scan", "--timeout", "1", "--format", "json"},
                                           std::chrono::milliseconds(2900));
    ASSERT_EQ(run.exitCode, 1) << "still running at 2.9 s, or: " << run.err;
    EXPECT_NE(run.err.find("No devices found"), std::string::npos) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out), nlohmann::json::parse(R"({"devices": []})"));
    capture.Stop();
    ExpectOnlyRequests(capture);
}

// Forged replies of random MACs, sent to the scanner as soon as its request is seen.
class Flooder {
public:
    static constexpr int FORGED = 2000;

    void OnDatagram(const WireDatagram& d) {
        if (m_done || d.toPort != ENET_UDP_PORT || !IsDiscoveryRequest(d.payload)) return;
        m_done = true;
        const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(LAN0P_ADDRESS);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(d.fromPort);
        to.sin_addr.s_addr = htonl(LAN0_ADDRESS);
        if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return;
        std::mt19937 random(17);
        for (int i = 0; i < FORGED; ++i) {
            BoardRecord p = MakeCommandPacket(ENET_OP_REPLY);
            p.mac[0] = 0x0E;  // never a simulated board's prefix
            for (int b = 1; b < 6; ++b) p.mac[b] = static_cast<std::uint8_t>(random());
            p.deviceType = htonl(ENET_DEVICE_TYPE);
            std::snprintf(p.deviceName, sizeof p.deviceName, "forged %d", i);
            m_macs.insert(FormatMac(6, p.mac));
            const PacketBytes bytes = ToBytes(p);
            (void)::sendto(s, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to),
                           sizeof to);
        }
        ::close(s);
    }
    const std::set<std::string>& Macs() const { return m_macs; }

private:
    bool m_done = false;
    std::set<std::string> m_macs;
};

// A flood of foreign 117-byte datagrams during the scan: every real board is still listed once,
// every forged one at most once, nothing else appears, and a loss is said.
TEST(Chaos, FloodOfForgedRepliesHidesNoBoard) {
    Flooder flooder;
    WireCapture capture([&](const WireDatagram& d) { flooder.OnDatagram(d); });
    Simulator sim({"--count", "5"});
    const ProgramResult run = RunCliWithin({"scan", "--timeout", "1", "--format", "json"},
                                           PROGRAM_LIMIT);
    capture.Stop();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(flooder.Macs().size(), static_cast<std::size_t>(Flooder::FORGED));

    const std::map<std::string, int> replied = RepliedMacs(capture);
    const std::map<std::string, int> listed = ListedMacs(run);
    ASSERT_EQ(replied.size(), 5U);
    for (const auto& [mac, times] : replied) EXPECT_EQ(listed.count(mac), 1U) << mac;
    std::size_t forged = 0;
    for (const auto& [mac, times] : listed) {
        EXPECT_EQ(times, 1) << mac;
        if (flooder.Macs().count(mac) != 0) {
            ++forged;
        } else {
            EXPECT_EQ(replied.count(mac), 1U) << mac << " neither forged nor a board's";
        }
    }
    if (forged != flooder.Macs().size()) {
        EXPECT_NE(run.err.find("dropped by the system"), std::string::npos)
            << forged << " of " << flooder.Macs().size() << " forged replies listed, no word of "
            << "the rest: " << run.err;
    }
    ExpectOnlyRequests(capture);
}

nlohmann::ordered_json SimBoard(const char* mac, const char* name, const char* ip) {
    nlohmann::ordered_json j;
    j["mac"] = mac;
    j["device_type"] = 201;
    j["serial_number"] = "QV-AMBIG";
    j["device_name"] = name;
    j["ip_address"] = ip;
    j["subnet_mask"] = "255.255.255.0";
    j["gateway"] = "0.0.0.0";
    j["dhcp"] = false;
    j["firmware_version"] = "1.00";
    j["firmware_date"] = "2024-01-01";
    j["dsw"] = {false, false, false, false};
    j["tcp_port"] = 4001;
    j["baud_code"] = 7;
    return j;
}

std::string BoardsFile(const std::vector<nlohmann::ordered_json>& boards) {
    nlohmann::ordered_json doc;
    doc["devices"] = boards;
    return doc.dump();
}

// One MAC answered by two different boards, from one simulator's file or from two simulators:
// the scan lists both variants, neither hidden by the other.
TEST(Chaos, AmbiguousMacListsEveryVariant) {
    const char* mac = "02-00-00-00-AB-01";
    const TempFile twice(BoardsFile({SimBoard(mac, "first", "10.1.0.1"),
                                     SimBoard(mac, "second", "10.1.0.2")}));
    const TempFile other(BoardsFile({SimBoard(mac, "other", "10.1.0.3")}));
    const TempFile first(BoardsFile({SimBoard(mac, "first", "10.1.0.1")}));
    struct {
        std::vector<const TempFile*> simulators;
        std::set<std::string> names;
    } cases[] = {{{&twice}, {"first", "second"}}, {{&first, &other}, {"first", "other"}}};
    for (const auto& c : cases) {
        WireCapture capture;
        std::vector<std::unique_ptr<Simulator>> sims;
        for (const TempFile* file : c.simulators) {
            sims.push_back(std::make_unique<Simulator>(
                std::vector<std::string>{"--boards", file->Path(), "--share-port"}));
        }
        const ProgramResult run = RunCliWithin({"scan", "--timeout", "1", "--format", "json"},
                                               PROGRAM_LIMIT);
        sims.clear();
        capture.Stop();
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::set<std::string> names;
        const nlohmann::json doc = nlohmann::json::parse(run.out);
        for (const nlohmann::json& device : doc.at("devices")) {
            EXPECT_EQ(device.at("mac"), mac);
            names.insert(device.at("device_name").get<std::string>());
        }
        EXPECT_EQ(names, c.names) << run.out << run.err;
        ExpectOnlyRequests(capture);
    }
}

// The two variants of one MAC, for the commands that act on one board: info shows both and
// configure shows both side by side; each exits 5, says how many answered, and no configuration
// command reaches the wire.
TEST(Chaos, AmbiguousMacIsNeitherShownAsOneNorConfigured) {
    const char* mac = "02-00-00-00-AB-01";
    const TempFile twice(
        BoardsFile({SimBoard(mac, "first", "10.1.0.1"), SimBoard(mac, "second", "10.1.0.2")}));
    const TempFile other(BoardsFile({SimBoard(mac, "other", "10.1.0.3")}));
    const TempFile first(BoardsFile({SimBoard(mac, "first", "10.1.0.1")}));
    struct {
        std::vector<const TempFile*> simulators;
        std::vector<std::string> names;
    } boards[] = {{{&twice}, {"first", "second"}}, {{&first, &other}, {"first", "other"}}};
    const std::vector<std::string> commands[] = {
        {"info", mac, "--timeout", "1"},
        {"configure", mac, "--timeout", "1", "--name", "Renamed", "--port", "4100"},
    };
    for (const auto& b : boards) {
        for (const std::vector<std::string>& command : commands) {
            SCOPED_TRACE(command[0] + " with " + std::to_string(b.simulators.size()) +
                         " simulator(s)");
            WireCapture capture;
            std::vector<std::unique_ptr<Simulator>> sims;
            for (const TempFile* file : b.simulators) {
                sims.push_back(std::make_unique<Simulator>(
                    std::vector<std::string>{"--boards", file->Path(), "--share-port"}));
            }
            const ProgramResult run = RunCliWithin(command, PROGRAM_LIMIT);
            sims.clear();
            capture.Stop();
            EXPECT_EQ(run.exitCode, 5) << run.out << run.err;
            EXPECT_NE(run.err.find("2 boards answered with MAC " + std::string(mac)),
                      std::string::npos)
                << run.err;
            for (const std::string& name : b.names) {
                EXPECT_NE(run.out.find(name), std::string::npos)
                    << name << " not shown: " << run.out;
            }
            EXPECT_EQ(run.out.find("Renamed"), std::string::npos) << run.out;
            ExpectOnlyRequests(capture);
        }
    }
}

// The lab's LAN going down: before the request, the scan through it ends at once, naming the
// interface, before anything is sent; during the scan, it ends on time with a clear word,
// whatever was heard listed as sent.
TEST(Chaos, LinkDownBeforeTheScanEndsItAtOnce) {
    Simulator sim({"--count", "3"});
    Shell("ip link set lan0 down");
    const ProgramResult run = RunCliWithin({"scan", "--timeout", "3"},
                                           std::chrono::milliseconds(2500));
    Shell("ip link set lan0 up && ip route replace default dev lan0");
    ASSERT_EQ(run.exitCode, 2) << "still running at 2.5 s, or: " << run.err;
    EXPECT_NE(run.err.find("interface lan0 is down"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

TEST(Chaos, LinkDownAndUpDuringTheScan) {
    WireCapture capture;
    Simulator sim({"--count", "10", "--delay-ms", "0-1500", "--seed", "3"});
    std::vector<std::string> argv = {QUORVANE_CLI_PATH, "scan", "--timeout", "2", "--format",
                                     "json"};
    ChildProcess cli(argv, {});
    ASSERT_TRUE(WaitForRequest(capture, START_LIMIT));
    Shell("ip link set lan0 down");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shell("ip link set lan0 up && ip route replace default dev lan0");
    const std::optional<int> exitCode = cli.Wait(std::chrono::milliseconds(6000));
    sim.Stop(SIGTERM);
    capture.Stop();
    ASSERT_TRUE(exitCode.has_value()) << "the scan hung past its window";
    const ProgramResult run{*exitCode, cli.Stdout(), cli.Stderr()};
    ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.exitCode << ": " << run.err;
    if (run.exitCode == 1) {
        EXPECT_NE(run.err.find("No devices found"), std::string::npos);
    }
    const std::map<std::string, int> replied = RepliedMacs(capture);
    for (const auto& [mac, times] : ListedMacs(run)) {
        ASSERT_EQ(replied.count(mac), 1U) << mac << " is listed and never replied";
        EXPECT_LE(times, replied.at(mac)) << mac;
    }
    ExpectOnlyRequests(capture);
}

// "N replies were dropped by the system (receive buffer full)": N, or nullopt without the line.
std::optional<unsigned long> DroppedInLog(const std::string& err) {
    const std::string tail = " replies were dropped by the system (receive buffer full)\n";
    const std::size_t end = err.find(tail);
    if (end == std::string::npos) return std::nullopt;
    std::size_t start = end;
    while (start > 0 && err[start - 1] >= '0' && err[start - 1] <= '9') --start;
    if (start == end || (start > 0 && err[start - 1] != '\n')) return std::nullopt;
    return std::stoul(err.substr(start, end - start));
}

// More replies than the scan's receive buffer holds, sent while the scanner is stopped: the
// kernel drops the rest, and the scan says how many. What was kept and what was dropped add up
// to what was sent.
TEST(Chaos, RepliesTheSystemDroppedAreCountedAndSaid) {
    PosixUdpTransport probe;
    ASSERT_FALSE(probe.Open().has_value());
    const int granted = probe.GrantedReceiveBuffer();
    probe.Close();
    ASSERT_GT(granted, 0);
    // Each reply takes at least its own 117 bytes of the buffer: this many cannot all fit.
    const std::size_t forged = static_cast<std::size_t>(granted) / ENET_PACKET_SIZE + 1000;
    constexpr std::size_t MOST = 250000;
    if (forged > MOST) {
        GTEST_SKIP() << "a receive buffer of " << granted << " bytes would take more than " << MOST
                     << " replies to overflow";
    }

    // The boards' port on loopback, where the scan's request comes.
    const int boards = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(boards, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(ENET_UDP_PORT);
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(boards, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    const timeval wait{START_LIMIT.count() / 1000, 0};
    ASSERT_EQ(::setsockopt(boards, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait), 0);

    // Quiet ends the scan once what was queued is read; the time-out only bounds it.
    ChildProcess cli({QUORVANE_CLI_PATH, "scan", "--broadcast", "127.0.0.1", "--timeout", "60",
                      "--quiet", "3", "--format", "json"},
                     {});
    std::uint8_t request[ENET_PACKET_SIZE + 1];
    sockaddr_in scanner{};
    socklen_t scannerLength = sizeof scanner;
    const ssize_t got = ::recvfrom(boards, request, sizeof request, 0,
                                   reinterpret_cast<sockaddr*>(&scanner), &scannerLength);
    ASSERT_EQ(got, static_cast<ssize_t>(ENET_PACKET_SIZE)) << "no request came";

    ASSERT_TRUE(cli.Suspend(START_LIMIT));
    std::set<std::string> macs;
    for (std::size_t i = 0; i < forged; ++i) {
        BoardRecord p = MakeCommandPacket(ENET_OP_REPLY);
        p.mac[0] = 0x0E;  // never a simulated board's prefix
        // One last byte for all: the scan spreads replies over its sockets by it, and these
        // are to overflow one socket's buffer.
        p.mac[2] = static_cast<std::uint8_t>(i >> 16);
        p.mac[3] = static_cast<std::uint8_t>(i >> 8);
        p.mac[4] = static_cast<std::uint8_t>(i);
        p.mac[5] = 0x01;
        p.deviceType = htonl(ENET_DEVICE_TYPE);
        macs.insert(FormatMac(6, p.mac));
        const PacketBytes bytes = ToBytes(p);
        ASSERT_EQ(::sendto(boards, bytes.data(), bytes.size(), 0,
                           reinterpret_cast<sockaddr*>(&scanner), sizeof scanner),
                  static_cast<ssize_t>(bytes.size()));
    }
    ::close(boards);
    cli.Resume();
    const std::optional<int> exitCode = cli.Wait(PROGRAM_LIMIT);
    const ProgramResult run{exitCode.value_or(-1), cli.Stdout(), cli.Stderr()};
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const std::optional<unsigned long> dropped = DroppedInLog(run.err);
    ASSERT_TRUE(dropped.has_value()) << run.err;
    EXPECT_GT(*dropped, 0UL);
    const std::map<std::string, int> listed = ListedMacs(run);
    EXPECT_GT(listed.size(), 0U);
    for (const auto& [mac, times] : listed) {
        EXPECT_EQ(macs.count(mac), 1U) << mac << " was never sent";
        EXPECT_EQ(times, 1) << mac;
    }
    EXPECT_EQ(listed.size() + *dropped, forged)
        << listed.size() << " listed and " << *dropped << " dropped of " << forged << " sent";
}

// The configuration command on the wire: for the MAC asked, the settings given, the board's
// own for the rest, and zero in every byte the command does not use.
void ExpectConfigurationCommand(const std::vector<std::uint8_t>& p, const MacAddress& mac,
                                const std::string& name, std::uint16_t port) {
    ASSERT_EQ(p.size(), ENET_PACKET_SIZE);
    const auto at = [&](std::size_t offset) { return p.data() + offset; };
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(at(0)), 4), "KWPT");
    EXPECT_EQ(p[4] << 8 | p[5], ENET_COMMAND);
    EXPECT_EQ(p[offsetof(BoardRecord, operation)], ENET_OP_CONFIGURE);
    EXPECT_EQ(std::memcmp(at(offsetof(BoardRecord, mac)), mac.data(), 6), 0) << MacOf(p);
    const auto word = [&](std::size_t offset) {
        return std::uint32_t{p[offset]} << 24 | std::uint32_t{p[offset + 1]} << 16 |
               std::uint32_t{p[offset + 2]} << 8 | p[offset + 3];
    };
    // Simulated board 2: 10.0.0.2/8, gateway 10.255.255.254, DHCP off, 2400 baud.
    EXPECT_EQ(word(offsetof(BoardRecord, ipAddress)), 0x0A000002U);
    EXPECT_EQ(word(offsetof(BoardRecord, subnetMask)), 0xFF000000U);
    EXPECT_EQ(word(offsetof(BoardRecord, gateway)), 0x0AFFFFFEU);
    EXPECT_EQ(p[offsetof(BoardRecord, dhcp)], 0);
    std::string sentName(reinterpret_cast<const char*>(at(offsetof(BoardRecord, deviceName))),
                         ENET_NAME_LEN);
    EXPECT_EQ(sentName, name + std::string(ENET_NAME_LEN - name.size(), '\0'));
    EXPECT_EQ(p[offsetof(BoardRecord, tcpPort)] << 8 | p[offsetof(BoardRecord, tcpPort) + 1], port);
    EXPECT_EQ(p[offsetof(BoardRecord, baudCode)] << 8 | p[offsetof(BoardRecord, baudCode) + 1], 1);
    const struct {
        const char* field;
        std::size_t offset;
        std::size_t size;
    } unused[] = {
        {"reserved1", offsetof(BoardRecord, reserved1), 1},
        {"serialNumber", offsetof(BoardRecord, serialNumber), ENET_SERIAL_LEN},
        {"firmwareVersion", offsetof(BoardRecord, firmwareVersion), ENET_FW_VERSION_LEN},
        {"firmwareDate", offsetof(BoardRecord, firmwareDate), ENET_FW_DATE_LEN},
        {"deviceType", offsetof(BoardRecord, deviceType), 4},
        {"dsw", offsetof(BoardRecord, dsw), 1},
        {"reserved2", offsetof(BoardRecord, reserved2), sizeof(BoardRecord::reserved2)},
    };
    for (const auto& u : unused) {
        for (std::size_t i = 0; i < u.size; ++i) {
            EXPECT_EQ(p[u.offset + i], 0) << u.field << " byte " << i;
        }
    }
}

class ConfigureUnderFaults : public ::testing::TestWithParam<FaultCase> {};

// configure amid repeated, malformed and late replies and a flood: exactly one configuration
// command leaves, the one asked for, and the board confirms it.
TEST_P(ConfigureUnderFaults, SendsExactlyOneCommandForTheMacAsked) {
    Flooder flooder;
    WireCapture capture([&](const WireDatagram& d) { flooder.OnDatagram(d); });
    std::vector<std::string> args = {"--count", "3", "--apply-delay-ms", "200", "--seed", "5"};
    args.insert(args.end(), GetParam().faults.begin(), GetParam().faults.end());
    Simulator sim(args);
    const char* mac = "02-51-56-00-00-02";
    const ProgramResult run = RunCliWithin(
        {"configure", mac, "--timeout", "1", "--name", "Chaos line", "--port", "4100"},
        PROGRAM_LIMIT);
    capture.Stop();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

    std::vector<WireDatagram> commands;
    int requests = 0;
    for (const WireDatagram& d : capture.ToBoards()) {
        if (IsDiscoveryRequest(d.payload)) {
            ++requests;
        } else {
            commands.push_back(d);
        }
    }
    EXPECT_GE(requests, 2) << "a scan to find the board and one to check it";
    ASSERT_EQ(commands.size(), 1U) << "configuration commands on the wire";
    ExpectConfigurationCommand(commands[0].payload, *ParseMac(mac), "Chaos line", 4100);
}

INSTANTIATE_TEST_SUITE_P(
    Chaos, ConfigureUnderFaults,
    ::testing::Values(FaultCase{"Clean", {}},
                      FaultCase{"DuplicateMalformed", {"--duplicate", "1", "--malformed"}},
                      FaultCase{"Delayed", {"--delay-ms", "0-300"}}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// plan apply cut short after its first command: a signal while it sends or waits, the LAN
// going down before the verifying scan. Whatever the ending, the status is 6, stderr says what
// was sent, and the report lists as sent exactly the boards whose command is on the wire.
struct SendingEnding {
    const char* name;
    std::vector<std::string> options;  // of plan apply
    std::size_t commandsBefore;        // on the wire when the fault comes
    std::function<void(ChildProcess& cli)> fault;
    const char* ending;  // the report's
    const char* says;
};

class PlanEndsAfterSending : public ::testing::TestWithParam<SendingEnding> {};

std::size_t ConfigurationCommands(WireCapture& capture) {
    std::size_t n = 0;
    for (const WireDatagram& d : capture.ToBoards()) {
        n += d.payload.size() == ENET_PACKET_SIZE &&
             d.payload[offsetof(BoardRecord, operation)] == ENET_OP_CONFIGURE;
    }
    return n;
}

TEST_P(PlanEndsAfterSending, SaysWhatWasSentReportsItAndExits6) {
    constexpr int BOARDS = 20;
    const SendingEnding& c = GetParam();
    WireCapture capture;
    Simulator sim({"--count", std::to_string(BOARDS), "--apply-delay-ms", "50"});
    std::string csv = "mac,tcp_port\n";
    for (int b = 1; b <= BOARDS; ++b) {
        char mac[32];
        std::snprintf(mac, sizeof mac, "02-51-56-00-00-%02X", b);
        csv += std::string(mac) + "," + std::to_string(5000 + b) + "\n";
    }
    TempFile plan(csv);
    const std::string report = plan.Path() + ".report.json";
    std::ofstream(report) << "{\"left\": \"by an earlier run\"}\n";
    std::vector<std::string> argv = {QUORVANE_CLI_PATH, "plan", "apply",     plan.Path(),
                                     "--interface",     "lan0", "--timeout", "1",
                                     "--report",        report};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    ChildProcess cli(argv, {});
    const auto until = std::chrono::steady_clock::now() + START_LIMIT;
    while (ConfigurationCommands(capture) < c.commandsBefore &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(ConfigurationCommands(capture), c.commandsBefore) << cli.Stderr();
    c.fault(cli);
    const std::optional<int> exitCode = cli.Wait(PROGRAM_LIMIT);
    Shell("ip link set lan0 up && ip route replace default dev lan0");
    capture.Stop();
    ASSERT_TRUE(exitCode.has_value()) << "still running";
    EXPECT_EQ(*exitCode, 6) << cli.Stderr() << cli.Stdout();
    EXPECT_NE(cli.Stderr().find(c.says), std::string::npos) << cli.Stderr();

    std::ifstream in(report);
    const nlohmann::json written = nlohmann::json::parse(in);
    EXPECT_EQ(written.at("ending"), c.ending);
    std::set<std::string> reportedSent, onTheWire;
    for (const auto& row : written.at("rows")) {
        EXPECT_TRUE(row.at("outcome") == "sent" || row.at("outcome") == "not_sent") << row.dump();
        if (row.at("outcome") == "sent") reportedSent.insert(row.at("board").at("mac"));
    }
    for (const WireDatagram& d : capture.ToBoards()) {
        if (!IsDiscoveryRequest(d.payload)) onTheWire.insert(MacOf(d.payload));
    }
    EXPECT_EQ(reportedSent, onTheWire) << "the report's sent rows are the commands on the wire";
    EXPECT_EQ(written.at("commands_sent"), onTheWire.size());
    EXPECT_GE(onTheWire.size(), c.commandsBefore);
    EXPECT_NE(cli.Stdout().find(std::to_string(onTheWire.size()) +
                                (onTheWire.size() == 1 ? " command sent" : " commands sent")),
              std::string::npos)
        << cli.Stdout();
}

INSTANTIATE_TEST_SUITE_P(
    Chaos, PlanEndsAfterSending,
    ::testing::Values(
        SendingEnding{"SigintWhileSending",
                      {"--pace", "200"},
                      3,
                      [](ChildProcess& cli) { cli.Signal(SIGINT); },
                      "interrupted",
                      "Interrupted: "},
        SendingEnding{"SigtermWhileWaiting",
                      {"--pace", "0", "--wait", "30"},
                      20,
                      [](ChildProcess& cli) { cli.Signal(SIGTERM); },
                      "interrupted",
                      "Interrupted: 20 configuration commands were already sent"},
        // The verifying scan's request cannot leave: the link went down while the boards took
        // their commands.
        SendingEnding{"LinkDownBeforeTheVerifyingScan",
                      {"--pace", "0", "--wait", "2"},
                      20,
                      [](ChildProcess&) { Shell("ip link set lan0 down"); },
                      "the verifying scan failed",
                      "the verifying scan failed; 20 configuration commands were already sent"}),
    [](const ::testing::TestParamInfo<SendingEnding>& info) { return info.param.name; });

// configure and plan apply under descriptor and memory limits: at each limit either nothing
// leaves and the status is 2 (or 1), or the command leaves and the run ends with a status of
// something sent (0, 4, 6), never an abort or a silent death; every failure (2, 6) is named.
struct Limit {
    const char* name;
    std::string ulimit;  // the shell's limit options
};

class SendingUnderLimits : public ::testing::TestWithParam<Limit> {};

TEST_P(SendingUnderLimits, EndsWithAStatusThatSaysWhetherAnythingWasSent) {
#if defined(__SANITIZE_ADDRESS__)
    if (GetParam().ulimit.rfind("-v", 0) == 0) {
        GTEST_SKIP() << "AddressSanitizer maps terabytes of shadow memory: no program of this build "
                        "runs under an address-space limit";
    }
#endif
    TempFile plan("mac,tcp_port\n02-51-56-00-00-01,4101\n02-51-56-00-00-02,4102\n");
    for (const std::string& command : {std::string("configure 02-51-56-00-00-01 --port 4100"),
                                       "plan apply " + plan.Path() + " --wait 0.2"}) {
        WireCapture capture;
        Simulator sim({"--count", "2"});
        ChildProcess cli({"/bin/sh", "-c",
                          "ulimit " + GetParam().ulimit + " && exec " + QUORVANE_CLI_PATH + " " +
                              command + " --interface lan0 --timeout 0.5"},
                         {});
        const std::optional<int> exitCode = cli.Wait(PROGRAM_LIMIT);
        capture.Stop();
        ASSERT_TRUE(exitCode.has_value()) << command << ": still running";
        const bool sent = ConfigurationCommands(capture) > 0;
        const std::set<int> allowed = sent ? std::set<int>{0, 4, 6} : std::set<int>{1, 2};
        EXPECT_EQ(allowed.count(*exitCode), 1U)
            << command << ": status " << *exitCode << (sent ? " after sending" : " sending nothing")
            << "\n"
            << cli.Stderr();
        if (*exitCode == 2 || *exitCode == 6) {
            EXPECT_NE(cli.Stderr(), "") << command << ": a failure says why";
        }
        if (*exitCode == 6) {
            EXPECT_NE(cli.Stderr().find("already sent"), std::string::npos) << cli.Stderr();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Chaos, SendingUnderLimits,
    // Below 5 descriptors the program cannot even be loaded, nor below about 20 MB of address
    // space (it maps Debian's cpp-httplib for the exporter, and OpenSSL with it).
    ::testing::Values(Limit{"Descriptors5", "-n 5"}, Limit{"Descriptors6", "-n 6"},
                      Limit{"Descriptors7", "-n 7"}, Limit{"Memory20MB", "-v 20000"},
                      Limit{"Memory24MB", "-v 24000"}, Limit{"Memory40MB", "-v 40000"}),
    [](const ::testing::TestParamInfo<Limit>& info) { return info.param.name; });

}  // namespace
}  // namespace quorvane::e2e
