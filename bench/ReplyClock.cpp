// SPDX-License-Identifier: MIT
// quorvane-reply-clock: runs a command and reports how long after the N-th distinct board's reply
// (on the loopback link, by the kernel's receive time stamp) the command ended, and the stamps
// of that reply and of the last one (CLOCK_REALTIME ns); prints one JSON line on stderr. Watches
// only; the command sends. Runs only inside the network lab (bench/run-bench).
#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core/wire/BoardRecord.h"
#include "lab/LabCheck.h"

using namespace quorvane;

namespace {

long long Nanoseconds(const timespec& t) { return t.tv_sec * 1000000000LL + t.tv_nsec; }

long long RealtimeNow() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return Nanoseconds(t);
}

// Reads the loopback link until told to stop; records when the nth distinct board first answered.
class Watcher {
public:
    Watcher(int fd, std::size_t nth) : m_fd(fd), m_nth(nth) { m_macs.reserve(nth * 2); }

    void Run(const std::atomic<bool>& stop) {
        constexpr std::size_t BATCH = 256;
        constexpr std::size_t SNAP = 256;
        std::vector<std::array<std::uint8_t, SNAP>> frames(BATCH);
        std::vector<std::array<char, 64>> controls(BATCH);
        std::vector<iovec> vectors(BATCH);
        std::vector<mmsghdr> headers(BATCH);
        std::vector<sockaddr_ll> links(BATCH);
        while (!stop.load()) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            for (std::size_t i = 0; i < BATCH; ++i) {
                vectors[i] = {frames[i].data(), SNAP};
                headers[i] = {};
                headers[i].msg_hdr.msg_name = &links[i];
                headers[i].msg_hdr.msg_namelen = sizeof links[i];
                headers[i].msg_hdr.msg_iov = &vectors[i];
                headers[i].msg_hdr.msg_iovlen = 1;
                headers[i].msg_hdr.msg_control = controls[i].data();
                headers[i].msg_hdr.msg_controllen = controls[i].size();
            }
            const int n = ::recvmmsg(m_fd, headers.data(), BATCH, MSG_DONTWAIT, nullptr);
            for (int i = 0; i < n; ++i) Inspect(headers[i], links[i], frames[i].data());
        }
    }

    std::size_t replies = 0;
    long long nthAt = 0;   // CLOCK_REALTIME ns; 0 until the nth board answered
    long long lastAt = 0;  // the latest reply's, whichever board sent it; 0 before the first

private:
    void Inspect(mmsghdr& header, const sockaddr_ll& link, const std::uint8_t* frame) {
        // Loopback shows each datagram going out and coming in; count it once, coming in.
        if (link.sll_pkttype == PACKET_OUTGOING) return;
        const std::size_t length = header.msg_len;
        const std::size_t ip = sizeof(ether_header);
        if (length < ip + sizeof(iphdr)) return;
        iphdr h{};
        std::memcpy(&h, frame + ip, sizeof h);
        if (h.protocol != IPPROTO_UDP) return;
        const std::size_t udp = ip + h.ihl * 4u;
        if (length < udp + sizeof(udphdr) + 14) return;
        udphdr u{};
        std::memcpy(&u, frame + udp, sizeof u);
        if (ntohs(u.source) != ENET_UDP_PORT || ntohs(u.len) != sizeof(udphdr) + ENET_PACKET_SIZE) {
            return;
        }
        ++replies;
        lastAt = Stamp(header);
        const std::uint8_t* mac = frame + udp + sizeof(udphdr) + 8;
        std::uint64_t key = 0;
        for (int i = 0; i < 6; ++i) key = key << 8 | mac[i];
        if (!m_macs.insert(key).second || m_macs.size() != m_nth) return;
        nthAt = lastAt;
    }

    // The kernel's receive time stamp, or now when it gave none.
    static long long Stamp(mmsghdr& header) {
        for (cmsghdr* c = CMSG_FIRSTHDR(&header.msg_hdr); c; c = CMSG_NXTHDR(&header.msg_hdr, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                timespec t{};
                std::memcpy(&t, CMSG_DATA(c), sizeof t);
                return Nanoseconds(t);
            }
        }
        return RealtimeNow();
    }

    int m_fd;
    std::size_t m_nth;
    std::unordered_set<std::uint64_t> m_macs;
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Time from the N-th board's reply to the end of a command (network lab only)",
                 "quorvane-reply-clock"};
    std::size_t nth = 1;
    app.add_option("--nth", nth, "Which distinct board's reply starts the clock")->required();
    // Everything after the first argument that is not an option of its own is the command.
    app.prefix_command();
    CLI11_PARSE(app, argc, argv);
    std::vector<std::string> command = app.remaining();
    if (!command.empty() && command.front() == "--") command.erase(command.begin());
    if (command.empty()) {
        std::fprintf(stderr, "quorvane-reply-clock: no command given\n");
        return 2;
    }
    if (!lab::InsidePrivateLab()) {
        std::fprintf(stderr, "quorvane-reply-clock: run it through tests/lab/lab-run\n");
        return 2;
    }
    const int fd = ::socket(AF_PACKET, SOCK_RAW, htons(ETH_P_ALL));
    if (fd < 0) {
        std::perror("quorvane-reply-clock: socket(AF_PACKET)");
        return 2;
    }
    const int on = 1;
    const int buffer = 8 * 1024 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_ll where{};
    where.sll_family = AF_PACKET;
    where.sll_protocol = htons(ETH_P_ALL);
    where.sll_ifindex = static_cast<int>(::if_nametoindex("lo"));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
        std::perror("quorvane-reply-clock: bind(lo)");
        return 2;
    }

    Watcher watcher(fd, nth);
    std::atomic<bool> stop{false};
    std::thread reader([&] { watcher.Run(stop); });
    const long long started = RealtimeNow();
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<char*> args;
        for (std::string& a : command) args.push_back(a.data());
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        std::_Exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const long long ended = RealtimeNow();
    // Replies read before the command ended are all the watcher needs; give it a moment to
    // catch up with its backlog.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
    reader.join();
    tpacket_stats stats{};
    socklen_t length = sizeof stats;
    ::getsockopt(fd, SOL_PACKET, PACKET_STATISTICS, &stats, &length);
    ::close(fd);
    // On stderr, so that the command's own output can go elsewhere.
    std::fprintf(
        stderr,
        "{\"exit\":%d,\"replies_seen\":%zu,\"watcher_dropped\":%u,\"start_to_end_ms\":%.1f,"
        "\"nth_reply_to_end_ms\":%.2f,\"nth_reply_at_ns\":%lld,\"last_reply_at_ns\":%lld}\n",
        WIFEXITED(status) ? WEXITSTATUS(status) : -1, watcher.replies, stats.tp_drops,
        double(ended - started) / 1e6, watcher.nthAt ? double(ended - watcher.nthAt) / 1e6 : -1.0,
        watcher.nthAt, watcher.lastAt);
    return 0;
}
