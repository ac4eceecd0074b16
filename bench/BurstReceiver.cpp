// SPDX-License-Identifier: MIT
// quorvane-burst-receiver: one discovery request, then counts the replies of a burst, either with
// the project's scan ("ours") or with the naive five-read loop ("naive": default receive buffer,
// five recvfrom of 117 bytes with a one-second time-out). Prints one line of figures.
// Broadcasts to 255.255.255.255: run it only inside the network lab (bench/run-bench does).
#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "lab/LabCheck.h"
#include "protocol/DiscoveryScan.h"
#include "protocol/EnetPacket.h"
#include "protocol/PosixUdpTransport.h"

using namespace quorvane;
using WallClock = std::chrono::steady_clock;

namespace {

struct Figures {
    std::size_t listed = 0;
    std::set<std::string> distinct;
    WallClock::time_point sent{};
    WallClock::time_point lastReply{};
    WallClock::time_point result{};
    int receiveBuffer = 0;
};

// A counter of the kernel's UDP statistics in this network namespace: RcvbufErrors (dropped
// for a full receive buffer), NoPorts (arrived where no socket listens any more).
long UdpCounter(const std::string& counter) {
    std::ifstream snmp("/proc/net/snmp");
    std::string header, values;
    while (std::getline(snmp, header) && std::getline(snmp, values)) {
        if (header.rfind("Udp:", 0) != 0) continue;
        std::istringstream names(header), numbers(values);
        std::string name, number;
        while (names >> name && numbers >> number) {
            if (name == counter) return std::stol(number);
        }
    }
    return -1;
}

class Collector final : public ScanEvents {
public:
    explicit Collector(Figures& figures) : m_figures(figures) {}
    void OnLog(LogLevel, const std::string&) override {}
    void OnDevice(const EnetPacket& record, const std::string&) override {
        m_figures.lastReply = WallClock::now();
        ++m_figures.listed;
        m_figures.distinct.insert(FormatMac(6, record.mac));
    }

private:
    Figures& m_figures;
};

Figures Ours(Ipv4Address target, Duration window) {
    Figures f;
    PosixUdpTransport transport;
    SteadyClock clock;
    Collector events(f);
    ScanOptions options;
    options.targets = {ScanTarget{{target, ENET_UDP_PORT}, 0, ""}};
    options.window = window;
    DiscoveryScan scan(transport, clock, events, options);
    f.sent = WallClock::now();
    (void)scan.RunDiscovery();
    f.result = WallClock::now();
    // The scan closes its socket; a second transport shows what the kernel grants the same ask.
    PosixUdpTransport probe;
    if (!probe.Open()) f.receiveBuffer = probe.GrantedReceiveBuffer();
    return f;
}

// The naive five-read loop: attempts = 5. With attempts = 0 it reads until a wait times out, which
// shows what the default receive buffer alone costs.
Figures Naive(Ipv4Address target, int attempts) {
    Figures f;
    const int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd < 0) std::exit(1);
    const int on = 1;
    const timeval second{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &second, sizeof second);
    socklen_t length = sizeof f.receiveBuffer;
    ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &f.receiveBuffer, &length);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(ENET_UDP_PORT);
    to.sin_addr.s_addr = htonl(target);
    const PacketBytes request = ToBytes(MakeDiscoveryRequest());
    f.sent = WallClock::now();
    ::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof to);
    std::uint8_t buffer[ENET_PACKET_SIZE];
    for (int attempt = 0; attempts == 0 || attempt < attempts; ++attempt) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, 0,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0 && attempts == 0) break;
        if (n == static_cast<ssize_t>(ENET_PACKET_SIZE)) {
            f.lastReply = WallClock::now();
            ++f.listed;
            f.distinct.insert(FormatMac(6, buffer + 8));
        }
    }
    f.result = WallClock::now();
    ::close(fd);
    return f;
}


double Milliseconds(WallClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Counts the replies of one discovery burst (inside the network lab only)",
                 "quorvane-burst-receiver"};
    std::string receiver;
    std::size_t expected = 0;
    std::string target = "255.255.255.255";
    long windowMs = 5000;
    app.add_option("receiver", receiver,
                   "ours (the project's scan), naive (five reads, one per one-second wait) or "
                   "default-buffer (the same socket read until a one-second silence)")
        ->required()
        ->check(CLI::IsMember({"ours", "naive", "default-buffer"}));
    app.add_option("--expect", expected, "Boards the simulator emulates")->required();
    app.add_option("--target", target, "Where the request goes")->capture_default_str();
    app.add_option("--window-ms", windowMs, "Listening window of ours")
        ->check(CLI::Range(1L, 60000L))
        ->capture_default_str();
    long settleMs = 500;
    app.add_option("--settle-ms", settleMs, "Wait before reading the kernel's counters")
        ->check(CLI::Range(0L, 10000L))
        ->capture_default_str();
    bool markdown = false;
    app.add_flag("--markdown", markdown, "Print a row of the table in docs/benchmarks.md");
    CLI11_PARSE(app, argc, argv);
    if (!quorvane::lab::InsidePrivateLab()) {
        std::fprintf(stderr, "quorvane-burst-receiver: run it through tests/lab/lab-run\n");
        return 2;
    }
    const std::optional<Ipv4Address> address = ParseIpv4(target);
    if (!address) {
        std::fprintf(stderr, "quorvane-burst-receiver: --target %s: not an IPv4 address\n",
                     target.c_str());
        return 2;
    }

    const long dropsBefore = UdpCounter("RcvbufErrors");
    const long closedBefore = UdpCounter("NoPorts");
    const Figures f = receiver == "ours"    ? Ours(*address, Duration{windowMs})
                      : receiver == "naive" ? Naive(*address, 5)
                                            : Naive(*address, 0);
    // Replies still on their way when the naive loop gives up land on a closed port.
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const long dropsAfter = UdpCounter("RcvbufErrors");
    const long closedAfter = UdpCounter("NoPorts");

    nlohmann::ordered_json j;
    j["receiver"] = receiver;
    j["boards"] = expected;
    j["replies_read"] = f.listed;
    j["boards_listed"] = f.distinct.size();
    j["boards_lost"] = expected - std::min(expected, f.distinct.size());
    j["dropped_buffer_full"] = dropsAfter - dropsBefore;
    j["arrived_after_close"] = closedAfter - closedBefore;
    j["request_to_last_reply_ms"] = f.listed ? Milliseconds(f.lastReply - f.sent) : -1.0;
    j["last_reply_to_result_ms"] = f.listed ? Milliseconds(f.result - f.lastReply) : -1.0;
    j["scan_ms"] = Milliseconds(f.result - f.sent);
    j["receive_buffer"] = f.receiveBuffer;
    if (markdown) {
        std::printf("| %zu | %s | %zu | %zu | %.1f | %.0f | %ld | %ld | %d |\n", expected,
                    receiver.c_str(), f.distinct.size(), j["boards_lost"].get<std::size_t>(),
                    j["request_to_last_reply_ms"].get<double>(),
                    j["last_reply_to_result_ms"].get<double>(), dropsAfter - dropsBefore,
                    closedAfter - closedBefore, f.receiveBuffer);
    } else {
        std::printf("%s\n", j.dump().c_str());
    }
    return 0;
}
