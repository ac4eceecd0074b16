// SPDX-License-Identifier: MIT
#include "sim/SimServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "core/network/ErrorText.h"

namespace quorvane::sim {

namespace {

// Moves datagrams between one UDP socket and the responder in a poll loop. Each turn of Run
// applies due configuration, moves due replies from m_queue to m_ready, sends what the kernel
// takes, then sleeps until something is due or a descriptor is ready. Replies to received
// datagrams enter m_queue and leave on a later turn. Open must succeed before Run. When a send
// finds no room, m_waitWritable or m_retrySoon tells the next poll how to wait.
constexpr std::size_t SEND_BATCH = 256;
constexpr int RECEIVES_PER_WAKE = 64;
constexpr std::size_t RECEIVE_BUFFER = 2048;

sockaddr_in ToSockaddr(Ipv4Endpoint endpoint) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(endpoint.port);
    a.sin_addr.s_addr = htonl(endpoint.address);
    return a;
}

}  // namespace

SimServer::SimServer(Responder& responder, Clock& clock, LogSink log, bool verbose)
    : m_responder(responder), m_clock(clock), m_log(std::move(log)), m_verbose(verbose) {}

SimServer::~SimServer() {
    if (m_socket >= 0) ::close(m_socket);
}

std::optional<std::string> SimServer::Open(Ipv4Endpoint local, bool share) {
    const sockaddr_in address = ToSockaddr(local);
    // The real socket sets SO_REUSEADDR, so its own bind could succeed beside another that did the
    // same. Only EADDRINUSE counts here; other bind errors are left for the real bind to report.
    if (!share) {
        // A bind without SO_REUSEADDR fails while any other socket holds the port.
        const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
        if (probe < 0) return "socket() error = " + GetErrorText(errno);
        const bool taken =
            ::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
            errno == EADDRINUSE;
        ::close(probe);
        if (taken) {
            return "bind(" + EndpointText(local) + ") error = " + GetErrorText(EADDRINUSE) +
                   ": another program (a simulator?) listens there; --share-port shares it";
        }
    }
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (m_socket < 0) return "socket() error = " + GetErrorText(errno);
    const int on = 1;
    const struct {
        int option;
        int value;
        const char* name;
    } options[] = {{SO_REUSEADDR, on, "SO_REUSEADDR"},
                   {SO_BROADCAST, on, "SO_BROADCAST"},
                   {SO_SNDBUF, SEND_BUFFER_BYTES, "SO_SNDBUF"},
                   {SO_RCVBUF, RECEIVE_BUFFER_BYTES, "SO_RCVBUF"}};
    // Options go on before bind, because SO_REUSEADDR is consulted there. After a failure here or
    // in bind, m_socket stays set and the destructor closes it.
    for (const auto& o : options) {
        if (::setsockopt(m_socket, SOL_SOCKET, o.option, &o.value, sizeof o.value) != 0) {
            return std::string("setsockopt(") + o.name + ") error = " + GetErrorText(errno);
        }
    }
    if (::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return "bind(" + EndpointText(local) + ") error = " + GetErrorText(errno);
    }
    return std::nullopt;
}

// Asks the kernel, so a socket bound to port 0 shows the port it was given. Without a socket the
// result is all zero.
Ipv4Endpoint SimServer::LocalEndpoint() const {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (m_socket < 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &length)) {
        return {0, 0};
    }
    return {ntohl(local.sin_addr.s_addr), ntohs(local.sin_port)};
}

void SimServer::Run(int stopFd) {
    for (;;) {
        const TimePoint now = m_clock.Now();
        for (const std::string& note : m_responder.ApplyDue(now)) m_log(note);
        for (Outgoing& d : m_queue.TakeDue(now)) m_ready.push_back(std::move(d));
        SendReady();

        // POLLOUT is asked for only after a send found no room. A UDP socket is usually writable,
        // so asking on each turn would make the loop spin.
        pollfd fds[2] = {{m_socket, static_cast<short>(POLLIN | (m_waitWritable ? POLLOUT : 0)), 0},
                         {stopFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, PollTimeout(m_clock.Now()));
        if (ready < 0 && errno != EINTR) {
            m_log("poll() error = " + GetErrorText(errno));
            return;
        }
        if (ready <= 0) continue;
        // A stop comes before received datagrams, which stay in the kernel for a later Run. The
        // caller must drain stopFd, or that Run returns after one turn.
        if (fds[1].revents & POLLIN) return;
        if (fds[0].revents & POLLIN) ReceiveAll(m_clock.Now());
    }
}

// Picks the first that applies: 1 ms after ENOBUFS, 0 when ready datagrams are not held up, the
// time to the earlier of next reply and next configuration change, or -1 to sleep without a limit.
int SimServer::PollTimeout(TimePoint now) const {
    if (m_retrySoon) return 1;
    if (!m_ready.empty() && !m_waitWritable) return 0;
    std::optional<TimePoint> next = m_queue.NextDue();
    const std::optional<TimePoint> apply = m_responder.NextApply();
    if (!next || (apply && *apply < *next)) next = apply;
    if (!next) return -1;
    if (*next <= now) return 0;
    // Rounded up, since a remaining fraction cut to 0 would make the loop spin until the due time.
    const auto wait = std::chrono::ceil<Duration>(*next - now).count();
    return wait > INT_MAX ? INT_MAX : static_cast<int>(wait);
}

void SimServer::ReceiveAll(TimePoint now) {
    std::uint8_t buffer[RECEIVE_BUFFER];
    // The bound lets due replies go out during a flood; poll reports the datagrams left over at
    // once.
    for (int i = 0; i < RECEIVES_PER_WAKE; ++i) {
        sockaddr_in from{};
        iovec iov{buffer, sizeof buffer};
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        // MSG_TRUNC gives the true length, so that an oversized datagram is never taken for a
        // request of the size the buffer happens to hold.
        const ssize_t n = ::recvmsg(m_socket, &msg, MSG_TRUNC);
        if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                m_log("recvmsg() error = " + GetErrorText(errno));
            }
            return;
        }
        const Ipv4Endpoint sender{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)};
        // For a 3000-byte datagram n is 3000 and length 2048: 2048 bytes are copied, then the
        // vector grows by 952 zeros.
        const std::size_t length = std::min(static_cast<std::size_t>(n), sizeof buffer);
        const std::size_t reported = static_cast<std::size_t>(n);
        std::vector<std::uint8_t> datagram(buffer, buffer + length);
        // A datagram longer than the buffer is still not 117 bytes: keep its size honest.
        if (reported > length) datagram.resize(reported);
        Response response = m_responder.HandleDatagram(datagram, sender, now);
        m_log(response.note);
        const std::size_t waiting = m_queue.Size() + m_ready.size();
        // A response is queued whole or not at all: with 499,000 waiting, 1,000 datagrams fit and
        // 1,001 are dropped.
        if (waiting + response.datagrams.size() > MAX_WAITING) {
            m_log("not sent: " + std::to_string(response.datagrams.size()) + " datagrams for " +
                  EndpointText(sender) + ", " + std::to_string(waiting) + " already waiting");
            continue;
        }
        for (Outgoing& d : response.datagrams) m_queue.Push(std::move(d));
    }
}

SimServer::BatchResult SimServer::SendBatch() {
    // The messages point into m_ready, which must not change until sendmmsg returns. With 600
    // ready, calls that succeed in full take 256, 256 and 88.
    const std::size_t batch = std::min(m_ready.size(), SEND_BATCH);
    mmsghdr messages[SEND_BATCH];
    iovec vectors[SEND_BATCH];
    sockaddr_in addresses[SEND_BATCH];
    std::memset(messages, 0, sizeof(mmsghdr) * batch);
    for (std::size_t i = 0; i < batch; ++i) {
        Outgoing& d = m_ready[i];
        addresses[i] = ToSockaddr(d.to);
        vectors[i] = {d.bytes.data(), d.bytes.size()};
        messages[i].msg_hdr.msg_name = &addresses[i];
        messages[i].msg_hdr.msg_namelen = sizeof addresses[i];
        messages[i].msg_hdr.msg_iov = &vectors[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    const int n = ::sendmmsg(m_socket, messages, static_cast<unsigned>(batch), 0);
    return {n, n < 0 ? errno : 0};
}

bool SimServer::KeepsSendingAfter(int error) {
    if (error == EINTR) return true;
    if (error == EAGAIN || error == EWOULDBLOCK) {
        m_waitWritable = true;
        return false;
    }
    // No room below the socket: no poll event announces it, so try again shortly.
    if (error == ENOBUFS) {
        m_retrySoon = true;
        return false;
    }
    // This datagram cannot go (no route, say); the others still can.
    m_log("sendmmsg() to " + EndpointText(m_ready.front().to) + " error = " + GetErrorText(error));
    // sendmmsg gives -1 only when the first datagram fails; a later failure gives a short count
    // and leads the next batch. So the front one is at fault.
    m_ready.pop_front();
    return true;
}

void SimServer::TakeSent(std::size_t count, SentTally& tally) {
    for (std::size_t i = 0; i < count; ++i) {
        const Outgoing& d = m_ready.front();
        if (m_verbose) {
            std::string line =
                "sent " + std::to_string(d.bytes.size()) + " bytes to " + EndpointText(d.to);
            if (d.bytes.size() == ENET_PACKET_SIZE) {
                line += " (" + FormatMac(6, d.bytes.data() + 8) + ")";
            }
            m_log(line);
        }
        // Comparing neighbours is enough: for A, A, B mixed is set at B, and it is never cleared.
        if (tally.commonTo && !(*tally.commonTo == d.to)) tally.mixed = true;
        tally.commonTo = d.to;
        m_ready.pop_front();
    }
    tally.count += count;
}

void SimServer::SendReady() {
    // Both flags describe the previous attempt; each turn tries again, whatever woke poll, and
    // sets them anew if needed.
    m_waitWritable = false;
    m_retrySoon = false;
    SentTally tally;
    while (!m_ready.empty()) {
        const BatchResult sent = SendBatch();
        if (sent.count < 0) {
            if (!KeepsSendingAfter(sent.error)) break;
            continue;
        }
        TakeSent(static_cast<std::size_t>(sent.count), tally);
    }
    m_sent += tally.count;
    if (tally.count > 0 && !m_verbose) {
        m_log("sent " + std::to_string(tally.count) +
              (tally.count == 1 ? " datagram" : " datagrams") +
              (tally.mixed ? "" : " to " + EndpointText(*tally.commonTo)));
    }
}

}  // namespace quorvane::sim
