// SPDX-License-Identifier: MIT
#include "protocol/PosixUdpTransport.h"

#include <arpa/inet.h>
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

ReceiveOutcome Outcome(ReceiveOutcome::Kind kind, int error = 0) {
    ReceiveOutcome out;
    out.kind = kind;
    out.error = error;
    return out;
}

// Waits at most maxWait for a datagram on socket or a wake-up on wakeFd. Datagram: one is there
// to read; otherwise what ended the wait.
ReceiveOutcome WaitReadable(int socket, int wakeFd, Duration maxWait) {
    pollfd fds[2] = {{socket, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    // poll() takes an int, and a negative one means forever: clamp rather than wrap.
    const int timeout = static_cast<int>(
        std::clamp<Duration::rep>(maxWait.count(), 0, std::numeric_limits<int>::max()));
    int ready;
    do {
        ready = ::poll(fds, 2, timeout);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return Outcome(ReceiveOutcome::Kind::Failed, errno);
    if (fds[1].revents & POLLIN) return Outcome(ReceiveOutcome::Kind::Cancelled);
    if (ready == 0) return Outcome(ReceiveOutcome::Kind::TimedOut);
    return Outcome(ReceiveOutcome::Kind::Datagram);
}

// The interface IP_PKTINFO names for a received message; 0 when it names none.
int ArrivalInterface(msghdr& msg) {
    int index = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info;
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            index = info.ipi_ifindex;
        }
    }
    return index;
}

// Reads the datagram waiting on socket without blocking: at most buffer.size() bytes of it, its
// true length, its sender and the interface it came in on.
ReceiveOutcome ReadDatagram(int socket, std::span<std::uint8_t> buffer) {
    sockaddr_in from{};
    iovec iov{buffer.data(), buffer.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    // MSG_TRUNC: the true length of a datagram longer than the buffer, which would otherwise
    // pass for a reply of exactly the buffer's size.
    const ssize_t n = ::recvmsg(socket, &msg, MSG_TRUNC | MSG_DONTWAIT);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return Outcome(ReceiveOutcome::Kind::TimedOut);
        return Outcome(ReceiveOutcome::Kind::Failed, errno);
    }
    ReceiveOutcome out = Outcome(ReceiveOutcome::Kind::Datagram);
    out.length = static_cast<long>(n);
    out.sender = {ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)};
    out.interfaceIndex = ArrivalInterface(msg);
    return out;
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
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (m_socket < 0) return Fail(SetupFailure::Step::Socket, m_socket);

    const int on = 1;
    if (::setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        return Fail(SetupFailure::Step::Broadcast, m_socket);
    }
    // Receive waits through poll(); the time-out stays as a bound on a read that poll woke.
    const timeval second{1, 0};
    if (::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &second, sizeof second) != 0) {
        return Fail(SetupFailure::Step::ReceiveTimeout, m_socket);
    }
    // A burst of thousands of replies overflows the default buffer (about 208 KiB); the kernel
    // caps the request at net.core.rmem_max, and a refusal leaves the default.
    const int wanted = RECEIVE_BUFFER_BYTES;
    (void)::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
    (void)::setsockopt(m_socket, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);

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

SendOutcome PosixUdpTransport::SendTo(std::span<const std::uint8_t> datagram, Ipv4Endpoint to) {
    sockaddr_in dest{};
    dest.sin_family = AF_INET;
    dest.sin_port = htons(to.port);
    dest.sin_addr.s_addr = htonl(to.address);
    const ssize_t n = ::sendto(m_socket, datagram.data(), datagram.size(), 0,
                               reinterpret_cast<const sockaddr*>(&dest), sizeof dest);
    return {static_cast<long>(n), n < 0 ? errno : 0};
}

ReceiveOutcome PosixUdpTransport::Receive(std::span<std::uint8_t> buffer, Duration maxWait) {
    if (m_cancelled.load()) return Outcome(ReceiveOutcome::Kind::Cancelled);
    const ReceiveOutcome waited = WaitReadable(m_socket, m_wakeFd, maxWait);
    if (waited.kind == ReceiveOutcome::Kind::Failed) return waited;
    // A Cancel that came during the wait wins over whatever ended it.
    if (m_cancelled.load()) return Outcome(ReceiveOutcome::Kind::Cancelled);
    if (waited.kind != ReceiveOutcome::Kind::Datagram) return waited;
    return ReadDatagram(m_socket, buffer);
}

void PosixUdpTransport::Cancel() {
    m_cancelled.store(true);
    if (m_wakeFd >= 0) {
        const std::uint64_t one = 1;
        (void)!::write(m_wakeFd, &one, sizeof one);
    }
}

void PosixUdpTransport::Close() {
    if (m_socket >= 0) ::close(m_socket);
    m_socket = -1;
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
