// SPDX-License-Identifier: MIT
#include "core/network/PosixUdpTransport.h"

#include <arpa/inet.h>
#include <linux/filter.h>
#include <linux/if_packet.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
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

// Waits at most maxWait for a datagram on any of sockets or a wake-up on wakeFd. Datagrams: one
// is there to read, on the sockets readable marks; otherwise what ended the wait.
ReceiveBatch WaitReadable(std::span<const int> sockets, int wakeFd, Duration maxWait,
                          std::span<bool> readable) {
    std::array<pollfd, PosixUdpTransport::RECEIVE_QUEUES + 1> fds{};
    fds[0] = {wakeFd, POLLIN, 0};
    for (std::size_t i = 0; i < sockets.size(); ++i) fds[i + 1] = {sockets[i], POLLIN, 0};
    const auto count = static_cast<nfds_t>(sockets.size() + 1);
    // poll() takes an int, and a negative one means forever: clamp rather than wrap.
    const int timeout = static_cast<int>(
        std::clamp<Duration::rep>(maxWait.count(), 0, std::numeric_limits<int>::max()));
    int ready;
    do {
        ready = ::poll(fds.data(), count, timeout);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return Outcome(ReceiveBatch::Kind::Failed, errno);
    // Cancel or Wake: the caller tells them apart.
    if (fds[0].revents & POLLIN) return Outcome(ReceiveBatch::Kind::Cancelled);
    if (ready == 0) return Outcome(ReceiveBatch::Kind::TimedOut);
    for (std::size_t i = 0; i < sockets.size(); ++i) readable[i] = fds[i + 1].revents != 0;
    return Outcome(ReceiveBatch::Kind::Datagrams);
}

// The arrival interface (IP_PKTINFO) of a received message, and whether it was sent to this
// host's own address: a broadcast names as ours an address other than its destination.
bool ReadPacketInfo(msghdr& msg, ReceivedDatagram& datagram) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info;
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            datagram.interfaceIndex = static_cast<unsigned>(info.ipi_ifindex);
            return info.ipi_addr.s_addr == info.ipi_spec_dst.s_addr;
        }
    }
    return true;
}

// The drops the kernel counts on socket: a full buffer's, and those its filter refused.
std::optional<std::uint32_t> SocketDrops(int socket) {
    std::uint32_t info[SK_MEMINFO_VARS] = {};
    socklen_t len = sizeof info;
    if (socket < 0 || ::getsockopt(socket, SOL_SOCKET, SO_MEMINFO, info, &len) != 0 ||
        len < (SK_MEMINFO_DROPS + 1) * sizeof(std::uint32_t)) {
        return std::nullopt;
    }
    return info[SK_MEMINFO_DROPS];
}

// The extra sockets' filter: keeps what was sent to this host alone and refuses broadcasts,
// those that came from another host or were looped back, and the limited and the loopback
// broadcast, which come over lo as if sent to this host.
constexpr sock_filter UNICAST_ONLY[] = {
    BPF_STMT(BPF_LD | BPF_B | BPF_ABS, static_cast<std::uint32_t>(SKF_AD_OFF + SKF_AD_PKTTYPE)),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, PACKET_HOST, 0, 3),
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
             static_cast<std::uint32_t>(SKF_NET_OFF + 16)),  // the IP header's destination
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0xFFFFFFFFu, 1, 0),  // 255.255.255.255
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0x7FFFFFFFu, 0, 1),  // 127.255.255.255
    BPF_STMT(BPF_RET | BPF_K, 0),
    BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFFu),
};

// The counting socket's filter: refuses everything. Only broadcasts reach it (the spreading
// program never picks it), and each one it refuses is counted among its drops.
constexpr sock_filter REFUSE_ALL[] = {BPF_STMT(BPF_RET | BPF_K, 0)};

// Which socket of the port a reply goes to: the last byte of the board's MAC modulo the
// sockets that receive. A datagram too short for it goes to the first (a failed load gives 0).
constexpr sock_filter SPREAD[] = {
    BPF_STMT(BPF_LD | BPF_B | BPF_ABS, offsetof(BoardRecord, mac) + 5),
    BPF_STMT(BPF_ALU | BPF_MOD | BPF_K, PosixUdpTransport::RECEIVE_QUEUES),
    BPF_STMT(BPF_RET | BPF_A, 0),
};

template <std::size_t N>
bool Attach(int socket, int option, const sock_filter (&code)[N]) {
    const sock_fprog program{static_cast<unsigned short>(N), const_cast<sock_filter*>(code)};
    return ::setsockopt(socket, SOL_SOCKET, option, &program, sizeof program) == 0;
}

// A socket that receives on port beside the sending one: its filter attached before the bind,
// so that nothing gets past it. -1 when any step fails.
template <std::size_t N>
int ReceivingSocket(std::uint16_t port, const sock_filter (&filter)[N]) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) return -1;
    const int on = 1;
    const int wanted = PosixUdpTransport::RECEIVE_BUFFER_BYTES;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(port);
    (void)::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0 ||
        ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0 ||
        !Attach(fd, SO_ATTACH_FILTER, filter) ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

PosixUdpTransport::PosixUdpTransport()
    : m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_wakeError(m_wakeFd < 0 ? errno : 0) {
    m_sockets.fill(-1);
}

PosixUdpTransport::~PosixUdpTransport() {
    Close();
    if (m_wakeFd >= 0) ::close(m_wakeFd);
}

std::optional<SetupFailure> PosixUdpTransport::Open() {
    Close();
    int& socket = m_sockets[0];
    if (m_wakeFd < 0) {
        errno = m_wakeError;
        return Fail(SetupFailure::Step::Socket, socket);
    }
    // A Wake meant for the last socket's reader is not this one's.
    if (!m_cancelled.load()) ClearWake();
    socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (socket < 0) return Fail(SetupFailure::Step::Socket, socket);

    const int on = 1;
    if (::setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        return Fail(SetupFailure::Step::Broadcast, socket);
    }
    // Waits go through poll(); the time-out stays as a bound on a read that poll woke.
    const timeval second{1, 0};
    if (::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &second, sizeof second) != 0) {
        return Fail(SetupFailure::Step::ReceiveTimeout, socket);
    }
    // A burst of thousands of replies overflows the default buffer (about 208 KiB); the kernel
    // caps the request at net.core.rmem_max, and a refusal leaves the default.
    const int wanted = RECEIVE_BUFFER_BYTES;
    (void)::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
    (void)::setsockopt(socket, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);

    // Bound to the any-address: a socket bound to a unicast address misses replies that boards
    // on a foreign subnet send by broadcast.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = 0;
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        return Fail(SetupFailure::Step::Socket, socket);
    }
    m_queues = 1;
    ShareThePort();
    return std::nullopt;
}

void PosixUdpTransport::ShareThePort() {
    const int on = 1;
    // Shared only after the bind: the port the system chose is then one no other socket has,
    // where a socket that shares from the start may be given a port another one of this user's
    // sockets already shares.
    if (::setsockopt(m_sockets[0], SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0) return;
    const std::uint16_t port = LocalPort();
    bool shared = true;
    for (std::size_t i = 1; i < RECEIVE_QUEUES && shared; ++i) {
        m_sockets[i] = ReceivingSocket(port, UNICAST_ONLY);
        shared = m_sockets[i] >= 0;
        if (shared) m_queues = i + 1;
    }
    // Bound last, so that it is in the port's group after the sockets the program spreads over.
    if (shared) m_counter = ReceivingSocket(port, REFUSE_ALL);
    shared = shared && m_counter >= 0 && Attach(m_sockets[1], SO_ATTACH_REUSEPORT_CBPF, SPREAD);
    if (shared) return;
    CloseExtraSockets();
    const int off = 0;
    (void)::setsockopt(m_sockets[0], SOL_SOCKET, SO_REUSEPORT, &off, sizeof off);
}

void PosixUdpTransport::CloseExtraSockets() {
    for (std::size_t i = 1; i < RECEIVE_QUEUES; ++i) {
        if (m_sockets[i] >= 0) ::close(m_sockets[i]);
        m_sockets[i] = -1;
    }
    if (m_counter >= 0) ::close(m_counter);
    m_counter = -1;
    m_queues = std::min<std::size_t>(m_queues, 1);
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
    const ssize_t n = ::sendmsg(m_sockets[0], &msg, 0);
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

// Reads what is waiting into out, without blocking, until the sockets are empty or out is full.
// Header i always reads into out[i]; the kernel rewrites only the lengths and flags of the
// headers it filled, so only those are put back, right after they are read.
ReceiveBatch PosixUdpTransport::Drain(std::span<ReceivedDatagram> out,
                                      const std::array<bool, RECEIVE_QUEUES>& readable) {
    if (m_queues == 0) return Outcome(ReceiveBatch::Kind::TimedOut);
    PrepareBatch(out);
    const std::size_t first = m_firstToDrain;
    m_firstToDrain = (m_firstToDrain + 1) % m_queues;
    std::size_t count = 0;
    int error = 0;
    for (std::size_t k = 0; k < m_queues && count < out.size(); ++k) {
        const std::size_t queue = (first + k) % m_queues;
        if (!readable[queue]) continue;
        if (DrainQueue(queue, out, count, error)) continue;
        // Datagrams read before the failure still count; the failure shows next time.
        if (count == 0) return Outcome(ReceiveBatch::Kind::Failed, error);
        break;
    }
    if (count == 0) return Outcome(ReceiveBatch::Kind::TimedOut);
    ReceiveBatch batch = Outcome(ReceiveBatch::Kind::Datagrams);
    batch.count = count;
    return batch;
}

bool PosixUdpTransport::DrainQueue(std::size_t queue, std::span<ReceivedDatagram> out,
                                   std::size_t& count, int& error) {
    const int socket = m_sockets[queue];
    while (count < out.size()) {
        const std::size_t want = out.size() - count;
        // MSG_TRUNC: each msg_len is the datagram's true length, so that a longer datagram
        // never passes for a reply of exactly the buffer's size.
        const int got = ::recvmmsg(socket, m_headers.data() + count, static_cast<unsigned>(want),
                                   MSG_TRUNC | MSG_DONTWAIT, nullptr);
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
            // Whatever the failure left in the headers is not trusted: all are made anew.
            error = errno;
            m_preparedFor = nullptr;
            return false;
        }
        const std::size_t end = count + static_cast<std::size_t>(got);
        std::size_t kept = count;
        for (std::size_t i = count; i < end; ++i) {
            ReceivedDatagram& slot = out[i];
            slot.length = static_cast<long>(m_headers[i].msg_len);
            slot.sender = {ntohl(m_senders[i].sin_addr.s_addr), ntohs(m_senders[i].sin_port)};
            slot.interfaceIndex = 0;
            const bool toThisHost = ReadPacketInfo(m_headers[i].msg_hdr, slot);
            RestoreHeader(i);
            // A broadcast past an extra socket's filter: the sending socket has it too.
            if (queue != 0 && !toThisHost) continue;
            if (kept != i) out[kept] = slot;
            ++kept;
        }
        count = kept;
        if (static_cast<std::size_t>(got) < want) return true;  // the socket is empty
    }
    return true;
}

ReceiveBatch PosixUdpTransport::ReceiveMany(std::span<ReceivedDatagram> out, Duration maxWait) {
    if (m_cancelled.load()) return Outcome(ReceiveBatch::Kind::Cancelled);
    if (out.empty()) return Outcome(ReceiveBatch::Kind::TimedOut);
    std::array<bool, RECEIVE_QUEUES> readable{};
    const ReceiveBatch waited =
        WaitReadable(std::span(m_sockets.data(), m_queues), m_wakeFd, maxWait, readable);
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
        // Replies gathered meanwhile may have reached sockets that were empty at the wait.
        readable.fill(true);
    }
    ReceiveBatch batch = Drain(out, readable);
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
    CloseExtraSockets();
    if (m_sockets[0] >= 0) ::close(m_sockets[0]);
    m_sockets[0] = -1;
    m_queues = 0;
    m_firstToDrain = 0;
    m_fewLastTime = false;
}

std::optional<std::uint32_t> PosixUdpTransport::DroppedTotal() const {
    std::optional<std::uint32_t> total = SocketDrops(m_sockets[0]);
    if (!total || m_queues < 2) return total;
    // An extra socket's drops count each broadcast its filter refused, and the counting
    // socket's count every broadcast; read last, since a broadcast reaches it last.
    std::array<std::uint32_t, RECEIVE_QUEUES> drops{};
    for (std::size_t i = 1; i < m_queues; ++i) drops[i] = SocketDrops(m_sockets[i]).value_or(0);
    const std::uint32_t broadcasts = SocketDrops(m_counter).value_or(0);
    for (std::size_t i = 1; i < m_queues; ++i)
        *total += drops[i] > broadcasts ? drops[i] - broadcasts : 0;
    return total;
}

int PosixUdpTransport::GrantedReceiveBuffer() const {
    int size = 0;
    socklen_t len = sizeof size;
    if (m_sockets[0] < 0 || ::getsockopt(m_sockets[0], SOL_SOCKET, SO_RCVBUF, &size, &len) != 0)
        return 0;
    return size;
}

std::uint16_t PosixUdpTransport::LocalPort() const {
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (m_sockets[0] < 0 ||
        ::getsockname(m_sockets[0], reinterpret_cast<sockaddr*>(&local), &len) != 0) {
        return 0;
    }
    return ntohs(local.sin_port);
}

}  // namespace quorvane
