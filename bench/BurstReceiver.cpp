// SPDX-License-Identifier: MIT
// quorvane-burst-receiver: one discovery request, then counts the replies of a burst with one of
// three receivers: the project's scan ("ours"), the five-read loop ("naive": default receive
// buffer, five recvfrom of 117 bytes with a one-second time-out) or a tight recvmmsg loop
// ("tight", the practical limit). Prints one line of figures.
// Broadcasts: run it only inside the network lab (bench/run-bench does; it refuses otherwise).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "ProcessUsage.h"
#include "core/discovery/BoardTable.h"
#include "core/discovery/DiscoveryScan.h"
#include "core/network/PosixUdpTransport.h"
#include "core/wire/BoardRecord.h"
#include "lab/LabCheck.h"

using namespace quorvane;
using bench::ProcessUsage;
using WallClock = std::chrono::steady_clock;

namespace {

// Every receiver counts the same way: a hash set of 48-bit MACs, reserved up front, so the
// figures differ only by how each one reads.
class Tally {
public:
    explicit Tally(std::size_t expected) { m_macs.reserve(expected * 2); }
    void Count(const std::uint8_t* mac) {
        std::uint64_t key = 0;
        for (int i = 0; i < 6; ++i) key = key << 8 | mac[i];
        ++replies;
        if (m_macs.insert(key).second) lastNewBoard = WallClock::now();
    }
    std::size_t Distinct() const { return m_macs.size(); }

    std::size_t replies = 0;
    WallClock::time_point lastNewBoard{};

private:
    std::unordered_set<std::uint64_t> m_macs;
};

struct Figures {
    WallClock::time_point sent{};
    WallClock::time_point result{};
    int receiveBuffer = 0;
    long droppedBySocket = -1;  // the scan's own count, where the receiver has one
    long droppedByRing = -1;    // ours: replies read but dropped, its receive ring full
    long ringPeak = -1;         // ours: the most replies its ring held at once
};

class Collector final : public ScanEvents {
public:
    Collector(Tally& tally, BoardTable* table) : m_tally(tally), m_table(table) {}
    void OnLog(LogLevel, const std::string&) override {}
    // Counts without building the line, as the CLI's JSON output does; with a table, adds each
    // reply to it as the CLI's scan does.
    void OnReply(const ScanReply& reply) override {
        m_tally.Count(reply.record.mac);
        if (m_table) m_table->Add(reply.record, reply.source);
    }

private:
    Tally& m_tally;
    BoardTable* m_table;
};

// The project's scan, stopping at the expected count as `scan --expect N` does.
Figures Ours(Ipv4Address target, Duration window, std::size_t expected, bool withTable,
             Tally& tally) {
    Figures f;
    PosixUdpTransport transport;
    SteadyClock clock;
    BoardTable table;
    Collector events(tally, withTable ? &table : nullptr);
    ScanOptions options;
    options.targets = {ScanTarget{{target, ENET_UDP_PORT}, 0, ""}};
    options.window = window;
    options.expect = expected;
    DiscoveryScan scan(transport, clock, events, options);
    f.sent = WallClock::now();
    const ScanResult result = scan.RunDiscovery();
    f.result = WallClock::now();
    f.droppedBySocket = result.droppedBySystem;
    f.droppedByRing = static_cast<long>(result.droppedByScan);
    f.ringPeak = static_cast<long>(result.ringPeak);
    // The scan closes its socket; a second transport shows what the kernel grants the same ask.
    PosixUdpTransport probe;
    if (!probe.Open()) f.receiveBuffer = probe.GrantedReceiveBuffer();
    return f;
}

int BroadcastSocket(int receiveBuffer, Figures& f) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd < 0) std::exit(1);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    if (receiveBuffer > 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    socklen_t length = sizeof f.receiveBuffer;
    ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &f.receiveBuffer, &length);
    return fd;
}

void SendRequest(int fd, Ipv4Address target, Figures& f) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(ENET_UDP_PORT);
    to.sin_addr.s_addr = htonl(target);
    const PacketBytes request = ToBytes(MakeDiscoveryRequest());
    f.sent = WallClock::now();
    ::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof to);
}

// Five blocking reads with a one-second time-out each, on the default receive buffer.
Figures Naive(Ipv4Address target, Tally& tally) {
    Figures f;
    const int fd = BroadcastSocket(0, f);
    const timeval second{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &second, sizeof second);
    SendRequest(fd, target, f);
    std::uint8_t buffer[ENET_PACKET_SIZE];
    for (int attempt = 0; attempt < 5; ++attempt) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, 0,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n == static_cast<ssize_t>(ENET_PACKET_SIZE)) tally.Count(buffer + 8);
    }
    f.result = WallClock::now();
    ::close(fd);
    return f;
}

// The practical limit: the same receive buffer as ours, one poll, then recvmmsg 512 at a time
// until the socket is empty; stops at the expected count or at the window's end.
Figures Tight(Ipv4Address target, Duration window, std::size_t expected, Tally& tally) {
    Figures f;
    const int fd = BroadcastSocket(PosixUdpTransport::RECEIVE_BUFFER_BYTES, f);
    constexpr std::size_t BATCH = 512;
    std::vector<std::array<std::uint8_t, ENET_PACKET_SIZE>> buffers(BATCH);
    std::vector<iovec> vectors(BATCH);
    std::vector<mmsghdr> headers(BATCH);
    SendRequest(fd, target, f);
    const WallClock::time_point deadline = f.sent + window;
    while (tally.Distinct() < expected) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - WallClock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        for (;;) {
            for (std::size_t i = 0; i < BATCH; ++i) {
                vectors[i] = {buffers[i].data(), ENET_PACKET_SIZE};
                headers[i] = {};
                headers[i].msg_hdr.msg_iov = &vectors[i];
                headers[i].msg_hdr.msg_iovlen = 1;
            }
            const int n = ::recvmmsg(fd, headers.data(), BATCH, MSG_DONTWAIT, nullptr);
            if (n <= 0) break;
            for (int i = 0; i < n; ++i) {
                if (headers[i].msg_len == ENET_PACKET_SIZE) tally.Count(buffers[i].data() + 8);
            }
            if (static_cast<std::size_t>(n) < BATCH) break;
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
    std::string target = "192.0.2.255";
    long windowMs = 3000;
    long settleMs = 300;
    int simulators = 1;
    bool markdown = false;
    app.add_option("receiver", receiver,
                   "ours (the project's scan), naive (five reads) or tight (recvmmsg, the "
                   "practical limit)")
        ->required()
        ->check(CLI::IsMember({"ours", "naive", "tight"}));
    app.add_option("--expect", expected, "Boards the simulators emulate in all")->required();
    app.add_option("--target", target, "Where the request goes")->capture_default_str();
    app.add_option("--window-ms", windowMs, "Longest listening time of ours and tight")
        ->check(CLI::Range(1L, 60000L))
        ->capture_default_str();
    app.add_option("--settle-ms", settleMs, "Wait before reading the kernel's counters")
        ->check(CLI::Range(0L, 10000L))
        ->capture_default_str();
    app.add_option("--simulators", simulators, "How many simulators answer (for the table)")
        ->capture_default_str();
    app.add_flag("--markdown", markdown, "Print a row of the table in docs/benchmarks.md");
    bool withTable = false;
    app.add_flag("--table", withTable,
                 "ours: also add every reply to a board table, the work the CLI's scan does");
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

    Tally tally(expected);
    const long dropsBefore = ProcessUsage::UdpCounter("RcvbufErrors");
    const long closedBefore = ProcessUsage::UdpCounter("NoPorts");
    const double cpuBefore = ProcessUsage::CpuSeconds();
    const Figures f = receiver == "ours"
                          ? Ours(*address, Duration{windowMs}, expected, withTable, tally)
                      : receiver == "naive" ? Naive(*address, tally)
                                            : Tight(*address, Duration{windowMs}, expected, tally);
    const double cpu = ProcessUsage::CpuSeconds() - cpuBefore;
    // Replies still on their way when a receiver gives up land on a closed port.
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const long dropped = ProcessUsage::UdpCounter("RcvbufErrors") - dropsBefore;
    const long closed = ProcessUsage::UdpCounter("NoPorts") - closedBefore;

    const std::size_t listed = tally.Distinct();
    const std::size_t lost = expected - std::min(expected, listed);
    const double lastToResult = listed ? Milliseconds(f.result - tally.lastNewBoard) : -1.0;
    const double cpuPerReply = tally.replies ? cpu * 1e6 / double(tally.replies) : -1.0;
    if (markdown) {
        const auto ours = [](long figure) {
            return figure < 0 ? std::string("") : std::to_string(figure);
        };
        std::printf("| %zu | %d | %s | %zu | %zu | %ld | %s | %s | %.2f | %ld | %.1f | %.1f |\n",
                    expected, simulators, (receiver + (withTable ? " + table" : "")).c_str(),
                    listed, lost, dropped, ours(f.droppedByRing).c_str(), ours(f.ringPeak).c_str(),
                    cpuPerReply, ProcessUsage::PeakKiB() / 1024,
                    listed ? Milliseconds(tally.lastNewBoard - f.sent) : -1.0, lastToResult);
        return 0;
    }
    nlohmann::ordered_json j;
    j["receiver"] = receiver;
    j["board_table"] = withTable;
    j["simulators"] = simulators;
    j["boards"] = expected;
    j["replies_read"] = tally.replies;
    j["boards_listed"] = listed;
    j["boards_lost"] = lost;
    j["dropped_buffer_full"] = dropped;
    j["dropped_by_socket"] = f.droppedBySocket;
    j["dropped_ring_full"] = f.droppedByRing;
    j["ring_peak"] = f.ringPeak;
    j["arrived_after_close"] = closed;
    j["cpu_us_per_reply"] = cpuPerReply;
    j["peak_rss_kib"] = ProcessUsage::PeakKiB();
    j["request_to_last_board_ms"] = listed ? Milliseconds(tally.lastNewBoard - f.sent) : -1.0;
    j["last_board_to_result_ms"] = lastToResult;
    j["scan_ms"] = Milliseconds(f.result - f.sent);
    j["receive_buffer"] = f.receiveBuffer;
    std::printf("%s\n", j.dump().c_str());
    return 0;
}
