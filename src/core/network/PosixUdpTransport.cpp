// SPDX-License-Identifier: MIT
#include "core/network/PosixUdpTransport.h"

#include <arpa/inet.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace quorvane {

namespace {

std::optional<SetupFailure> Fail(SetupFailure::Step step, int& fd) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    fd = -1;
    return SetupFailure{step, error};
}

ReceiveBatch Outcome(ReceiveBatch::Kind kind, int error = 0) {
    ReceiveBatch out;
    out.kind = kind;
    out.error = error;
    return out;
}

// Waits at most maxWait for a datagram on socket or a wake-up on wakeFd. Datagrams: one is
// there to read; otherwise what ended the wait.
ReceiveBatch WaitReadable(int socket, int wakeFd, Duration maxWait) {
    pollfd fds[2] = {{socket, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    // poll() takes an int, and a negative one means forever: clamp rather than wrap.
    const int timeout = static_cast<int>(
        std::clamp<Duration::rep>(maxWait.count(), 0, std::numeric_limits<int>::max()));
    int ready;
    do {
        ready = ::poll(fds, 2, timeout);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return Outcome(ReceiveBatch::Kind::Failed, errno);
    // Cancel or Wake: the caller tells them apart.
    if (fds[1].revents & POLLIN) return Outcome(ReceiveBatch::Kind::Cancelled);
    if (ready == 0) return Outcome(ReceiveBatch::Kind::TimedOut);
    return Outcome(ReceiveBatch::Kind::Datagrams);
}

// What the ancillary data of a received message says: the arrival interface (IP_PKTINFO) and
// the socket's drop count (SO_RXQ_OVFL).
void ReadAncillary(msghdr& msg, ReceivedDatagram& datagram, std::optional<std::uint32_t>& dropped) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info;
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            datagram.interfaceIndex = static_cast<unsigned>(info.ipi_ifindex);
        } else if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL) {
            std::uint32_t count;
            std::memcpy(&count, CMSG_DATA(c), sizeof count);
            dropped = count;
        }
    }
}

}  // namespace

PosixUdpTransport::PosixUdpTransport()
    : m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_wakeError(m_wakeFd < 0 ? errno : 0) {}

PosixUdpTransport::~PosixUdpTransport() {
    Close();
    if (m_wakeFd >= 0) ::close(m_wakeFd);
}

std::optional<SetupFailure> PosixUdpTransport::Open() {
    Close();
    if (m_wakeFd < 0) {
        errno = m_wakeError;
        return Fail(SetupFailure::Step::Socket, m_socket);
    }
    // A Wake meant for the last socket's reader is not this one's.
    if (!m_cancelled.load()) ClearWake();
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (m_socket < 0) return Fail(SetupFailure::Step::Socket, m_socket);

    const int on = 1;
    if (::setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        return Fail(SetupFailure::Step::Broadcast, m_socket);
    }
    // Waits go through poll(); the time-out stays as a bound on a read that poll woke.
    const timeval second{1, 0};
    if (::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &second, sizeof second) != 0) {
        return Fail(SetupFailure::Step::ReceiveTimeout, m_socket);
    }
    // A burst of thousands of replies overflows the default buffer (about 208 KiB); the kernel
    // caps the request at net.core.rmem_max, and a refusal leaves the default.
    const int wanted = RECEIVE_BUFFER_BYTES;
    (void)::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
    (void)::setsockopt(m_socket, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    // The kernel's drop count rides on every datagram read, so that lost replies can be told.
    (void)::setsockopt(m_socket, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);

    // Bound to the any-address: a socket bound to a unicast address misses replies that boards
    // on a foreign subnet send by broadcast.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = 0;
    if (::bind(m_socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        return Fail(SetupFailure::Step::Socket, m_socket);
    }
    return std::nullopt;
}

SendOutcome PosixUdpTransport::SendTo(std::span<const std::uint8_t> datagram, Ipv4Endpoint to,
                                      unsigned viaInterface) {
    sockaddr_in dest{};
    dest.sin_family = AF_INET;
    dest.sin_port = htons(to.port);
    dest.sin_addr.s_addr = htonl(to.address);
    iovec iov{const_cast<std::uint8_t*>(datagram.data()), datagram.size()};
    msghdr msg{};
    msg.msg_name = &dest;
    msg.msg_namelen = sizeof dest;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    // IP_PKTINFO with only the interface index set: the datagram, a limited broadcast too,
    // leaves through that interface with its own address as the source; no privilege needed.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    if (viaInterface != 0) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_ifindex = static_cast<int>(viaInterface);
        std::memcpy(CMSG_DATA(c), &info, sizeof info);
    }
    const ssize_t n = ::sendmsg(m_socket, &msg, 0);
    return {static_cast<long>(n), n < 0 ? errno : 0};
}

void PosixUdpTransport::PrepareBatch(std::span<ReceivedDatagram> out) {
    if (out.data() == m_preparedFor && out.size() == m_preparedSize) return;
    m_headers.resize(out.size());
    m_vectors.resize(out.size());
    m_senders.resize(out.size());
    m_control.resize(out.size() * CONTROL_BYTES);
    for (std::size_t i = 0; i < out.size(); ++i) {
        m_vectors[i] = {out[i].bytes.data(), out[i].bytes.size()};
        msghdr& msg = m_headers[i].msg_hdr;
        msg = {};
        msg.msg_name = &m_senders[i];
        msg.msg_iov = &m_vectors[i];
        msg.msg_iovlen = 1;
        msg.msg_control = m_control.data() + i * CONTROL_BYTES;
        RestoreHeader(i);
    }
    m_preparedFor = out.data();
    m_preparedSize = out.size();
}

void PosixUdpTransport::RestoreHeader(std::size_t i) {
    msghdr& msg = m_headers[i].msg_hdr;
    msg.msg_namelen = sizeof m_senders[i];
    msg.msg_controllen = CONTROL_BYTES;
    msg.msg_flags = 0;
    m_headers[i].msg_len = 0;
}

// Reads what is waiting into out, without blocking, in batches of recvmmsg until the socket is
// empty or out is full. Header i always reads into out[i]; the kernel rewrites only the lengths
// and flags of the headers it filled, so only those are put back, right after they are read.
ReceiveBatch PosixUdpTransport::Drain(std::span<ReceivedDatagram> out) {
    ReceiveBatch batch = Outcome(ReceiveBatch::Kind::Datagrams);
    PrepareBatch(out);
    while (batch.count < out.size()) {
        const std::size_t want = out.size() - batch.count;
        // MSG_TRUNC: each msg_len is the datagram's true length, so that a longer datagram
        // never passes for a reply of exactly the buffer's size.
        const int got = ::recvmmsg(m_socket, m_headers.data() + batch.count,
                                   static_cast<unsigned>(want), MSG_TRUNC | MSG_DONTWAIT, nullptr);
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            // Whatever the failure left in the headers is not trusted: all are made anew.
            const int error = errno;
            m_preparedFor = nullptr;
            // Datagrams read before the failure still count; the failure shows next time.
            if (batch.count == 0) return Outcome(ReceiveBatch::Kind::Failed, error);
            break;
        }
        const std::size_t end = batch.count + static_cast<std::size_t>(got);
        for (std::size_t i = batch.count; i < end; ++i) {
            ReceivedDatagram& slot = out[i];
            slot.length = static_cast<long>(m_headers[i].msg_len);
            slot.sender = {ntohl(m_senders[i].sin_addr.s_addr), ntohs(m_senders[i].sin_port)};
            slot.interfaceIndex = 0;
            ReadAncillary(m_headers[i].msg_hdr, slot, batch.droppedTotal);
            RestoreHeader(i);
        }
        batch.count = end;
        if (static_cast<std::size_t>(got) < want) break;  // the socket is empty
    }
    if (batch.count == 0) return Outcome(ReceiveBatch::Kind::TimedOut);
    return batch;
}

ReceiveBatch PosixUdpTransport::ReceiveMany(std::span<ReceivedDatagram> out, Duration maxWait) {
    if (m_cancelled.load()) return Outcome(ReceiveBatch::Kind::Cancelled);
    if (out.empty()) return Outcome(ReceiveBatch::Kind::TimedOut);
    const ReceiveBatch waited = WaitReadable(m_socket, m_wakeFd, maxWait);
    if (waited.kind == ReceiveBatch::Kind::Failed) return waited;
    // A Cancel that came during the wait wins over whatever ended it.
    if (m_cancelled.load()) return Outcome(ReceiveBatch::Kind::Cancelled);
    if (waited.kind == ReceiveBatch::Kind::Cancelled) {
        // Woken, not cancelled: a Cancel from now on finds the flag set at the next call.
        ClearWake();
        m_fewLastTime = false;
        return Outcome(ReceiveBatch::Kind::TimedOut);
    }
    if (waited.kind != ReceiveBatch::Kind::Datagrams) {
        m_fewLastTime = false;
        return waited;
    }
    if (m_fewLastTime) {
        Gather();
        if (m_cancelled.load()) return Outcome(ReceiveBatch::Kind::Cancelled);
    }
    ReceiveBatch batch = Drain(out);
    m_fewLastTime = batch.kind == ReceiveBatch::Kind::Datagrams && batch.count < out.size();
    return batch;
}

void PosixUdpTransport::Gather() {
    pollfd wake{m_wakeFd, POLLIN, 0};
    const timespec pause{0, static_cast<long>(std::chrono::nanoseconds(GATHER_TIME).count())};
    (void)::ppoll(&wake, 1, &pause, nullptr);  // an interruption only ends the pause sooner
}

void PosixUdpTransport::Cancel() {
    m_cancelled.store(true);
    if (m_wakeFd >= 0) {
        const std::uint64_t one = 1;
        (void)!::write(m_wakeFd, &one, sizeof one);
    }
}

void PosixUdpTransport::Wake() {
    if (m_wakeFd >= 0) {
        const std::uint64_t one = 1;
        (void)!::write(m_wakeFd, &one, sizeof one);
    }
}

void PosixUdpTransport::ClearWake() {
    std::uint64_t count;
    if (m_wakeFd >= 0) (void)!::read(m_wakeFd, &count, sizeof count);  // non-blocking
}

void PosixUdpTransport::Close() {
    if (m_socket >= 0) ::close(m_socket);
    m_socket = -1;
    m_fewLastTime = false;
}

std::optional<std::uint32_t> PosixUdpTransport::DroppedTotal() const {
    std::uint32_t info[SK_MEMINFO_VARS] = {};
    socklen_t len = sizeof info;
    if (m_socket < 0 || ::getsockopt(m_socket, SOL_SOCKET, SO_MEMINFO, info, &len) != 0 ||
        len < (SK_MEMINFO_DROPS + 1) * sizeof(std::uint32_t)) {
        return std::nullopt;
    }
    return info[SK_MEMINFO_DROPS];
}

int PosixUdpTransport::GrantedReceiveBuffer() const {
    int size = 0;
    socklen_t len = sizeof size;
    if (m_socket < 0 || ::getsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &size, &len) != 0) return 0;
    return size;
}

std::uint16_t PosixUdpTransport::LocalPort() const {
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (m_socket < 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &len) != 0) {
        return 0;
    }
    return ntohs(local.sin_port);
}

}  // namespace quorvane
