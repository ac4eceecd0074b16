// SPDX-License-Identifier: MIT
#include "sim/SerialServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "core/network/ErrorText.h"

namespace quorvane::sim {

namespace {

// One thread runs Loop, which polls a wake-up eventfd and, for each board, a listener, a client
// and a pty. Other threads only leave a board list or a cut request behind and write to the
// eventfd; the loop takes both up at the top of a round, so the ports need no lock. ReadClient
// puts a client's bytes into a buffer, bound for the same client or for the pty, and Send drains
// the buffers, at the baud rate when pacing is on. A closed descriptor is kept as -1, which poll
// skips.
constexpr std::size_t READ_SIZE = 16 * 1024;
// Bytes waiting in one direction at most before the other side is left unread.
constexpr std::size_t BACKLOG = 64 * 1024;

std::string Where(Ipv4Endpoint endpoint) {
    return AddressToText(endpoint.address) + ":" + std::to_string(endpoint.port);
}

void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

struct SerialServer::Port {
    SerialBoard board;
    std::string name;  // the MAC, for log lines
    int listener = -1;
    // Set by Cut when it closes the listener; Loop listens again once this time is reached.
    std::optional<TimePoint> refuseUntil;
    int client = -1;
    std::uint64_t received = 0;  // from the current client
    std::vector<std::uint8_t> toClient;
    std::vector<std::uint8_t> toDevice;  // pty mode: bytes for the device program
    // The earliest time for the next paced chunk. It starts at the clock's epoch, so the first
    // chunk need not wait.
    TimePoint nextToClient{};
    TimePoint nextToDevice{};
    std::optional<PosixPty> pty;
    // Set when bind or listen fails: Loop then tries again, and further failures go unlogged until
    // the endpoint changes.
    bool bindFailed = false;

    ~Port() {
        Close(listener);
        Close(client);
    }
};

SerialServer::SerialServer(SerialSettings settings, LogSink log)
    : m_settings(settings), m_log(std::move(log)) {}

SerialServer::~SerialServer() {
    // The flag is set before the wake-up, so the loop sees it when poll returns. The eventfd is
    // closed only after the join, since the thread polls it until then.
    m_stop = true;
    Wake();
    if (m_thread.joinable()) m_thread.join();
    if (m_wake >= 0) ::close(m_wake);
}

bool SerialServer::Start() {
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wake < 0) {
        m_log("serial: eventfd: " + GetErrorText(errno));
        return false;
    }
    m_thread = std::thread([this] { Loop(); });
    return true;
}

void SerialServer::Wake() {
    // The eventfd holds its count until it is read, so a wake-up that falls between the loop's
    // checks and its poll is not lost: poll returns at once.
    const std::uint64_t one = 1;
    if (m_wake >= 0) [[maybe_unused]]
        auto written = ::write(m_wake, &one, sizeof one);
}

void SerialServer::SetBoards(std::vector<SerialBoard> boards) {
    {
        std::lock_guard lock(m_mutex);
        // A list the loop has not yet taken is replaced, so only the newest counts.
        m_pending = std::move(boards);
    }
    Wake();
}

void SerialServer::CutAll() {
    m_cut = true;
    Wake();
}

void SerialServer::Apply(std::vector<SerialBoard> boards, TimePoint now) {
    // Boards are matched by MAC. Ports still wanted move from m_ports to this map; those left
    // behind are destroyed when m_ports is replaced below, which closes their sockets.
    std::map<std::uint64_t, std::unique_ptr<Port>> kept;
    for (const SerialBoard& board : boards) {
        const std::uint64_t key = MacKey(board.mac.data());
        auto found = m_ports.find(key);
        std::unique_ptr<Port> port;
        if (found != m_ports.end()) {
            port = std::move(found->second);
            m_ports.erase(found);
        } else {
            port = std::make_unique<Port>();
            port->board = board;
            port->name = FormatMac(6, board.mac.data());
            if (m_settings.mode == SerialMode::Pty) {
                std::string error;
                port->pty = PosixPty::Open(board.baud, error);
                if (!port->pty) m_log("serial: " + port->name + ": cannot make a pty: " + error);
            }
            Listen(*port);
            m_log("board " + port->name + " serves its serial line on " + Where(board.endpoint) +
                  (port->pty ? ", pty " + port->pty->SlavePath() : std::string()));
        }
        // Never true for a port made just above. A moved board loses its client and the bytes
        // waiting for it, but keeps its pty and the bytes waiting there. The new endpoint must be
        // stored before Listen, which reads it.
        if (port->board.endpoint != board.endpoint) {
            Close(port->client);
            Close(port->listener);
            port->toClient.clear();
            port->board = board;
            port->bindFailed = false;
            Listen(*port);
            m_log("board " + port->name + " moved its serial line to " + Where(board.endpoint));
        }
        port->board.baud = board.baud;
        kept.emplace(key, std::move(port));
    }
    for (auto& [key, port] : m_ports) m_log("board " + port->name + " stops serving");
    m_ports = std::move(kept);
    (void)now;
}

void SerialServer::Listen(Port& port) {
    Close(port.listener);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_log("serial: socket: " + GetErrorText(errno));
        return;
    }
    // Without this, bind could fail while old connections on the same address and port linger in
    // TIME_WAIT, as they may after Cut.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port.board.endpoint.port);
    address.sin_addr.s_addr = htonl(port.board.endpoint.address);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 4) != 0) {
        if (!port.bindFailed) {
            m_log("serial: board " + port.name + ": cannot listen on " +
                  Where(port.board.endpoint) + ": " + GetErrorText(errno));
        }
        port.bindFailed = true;
        ::close(fd);
        return;
    }
    port.listener = fd;
}

void SerialServer::Cut(Port& port, TimePoint now, const std::string& why) {
    if (port.client < 0) return;
    Close(port.client);
    port.toClient.clear();
    // With the listener closed, the system itself refuses new connections. A board without a
    // client returned above and so starts no refusal time. Bytes waiting for the pty are kept.
    if (m_settings.faults.refuseFor.count() > 0) {
        Close(port.listener);
        port.refuseUntil = now + m_settings.faults.refuseFor;
    }
    m_log("board " + port.name + ": connection cut " + why +
          (port.refuseUntil
               ? ", refusing for " + std::to_string(m_settings.faults.refuseFor.count()) + " ms"
               : std::string()));
}

void SerialServer::Accept(Port& port) {
    const int fd = ::accept4(port.listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    // Small chunks, as pacing makes them, go out at once instead of waiting for earlier ones to be
    // acknowledged.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    Close(port.client);
    port.client = fd;
    port.received = 0;
    port.toClient.clear();
}

void SerialServer::ReadClient(Port& port, TimePoint now) {
    std::array<std::uint8_t, READ_SIZE> buffer;
    std::size_t want = buffer.size();
    const std::uint64_t cutAfter = m_settings.faults.cutAfterBytes;
    // Never reads past the cut: with a limit of 100 and 90 received, at most 10 bytes are asked
    // for. The result cannot be 0, which recv would report like a closed connection, because a
    // client that reaches the limit is cut below.
    if (cutAfter > 0) want = std::min<std::uint64_t>(want, cutAfter - port.received);
    const ssize_t got = ::recv(port.client, buffer.data(), want, 0);
    // The peer closed or the connection failed. Unlike Cut, this leaves the listener open, so the
    // next client can connect at once.
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
        Close(port.client);
        port.toClient.clear();
        return;
    }
    if (got < 0) return;
    auto& into = m_settings.mode == SerialMode::Echo ? port.toClient : port.toDevice;
    into.insert(into.end(), buffer.begin(), buffer.begin() + got);
    port.received += static_cast<std::uint64_t>(got);
    if (cutAfter > 0 && port.received >= cutAfter) {
        // In echo mode the bytes just read are not sent back, as Cut clears toClient before Serve
        // comes to Send.
        Cut(port, now, "after " + std::to_string(port.received) + " bytes");
    }
}

void SerialServer::Send(Port& port, int fd, std::vector<std::uint8_t>& bytes, TimePoint& next,
                        TimePoint now, bool toClient) {
    if (bytes.empty() || fd < 0 || now < next) return;
    std::size_t chunk = bytes.size();
    // Ten bits on the line for each byte: 115200 baud gives 11520 bytes per second, and a paced
    // chunk is at most 11520 / 200 = 57 bytes, about 5 ms of line time. The lower bounds of 1 keep
    // slow rates moving and the division below valid: 300 baud sends one byte at a time.
    const std::uint32_t perSecond = std::max<std::uint32_t>(port.board.baud / 10, 1);
    if (m_settings.pace) chunk = std::min<std::size_t>(chunk, std::max(perSecond / 200, 1u));
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE. The
    // pty is not a socket and needs write.
    const ssize_t sent =
        toClient ? ::send(fd, bytes.data(), chunk, MSG_NOSIGNAL) : ::write(fd, bytes.data(), chunk);
    if (sent <= 0) return;
    bytes.erase(bytes.begin(), bytes.begin() + sent);
    if (m_settings.pace) {
        // Reckoned from the bytes actually taken: 57 at 11520 per second put the next chunk 4947
        // microseconds later.
        next = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::microseconds(1'000'000LL * sent / perSecond));
    }
}

void SerialServer::Serve(Port& port, short listenEvents, short clientEvents, short ptyEvents,
                         TimePoint now) {
    if (listenEvents & POLLIN) Accept(port);
    // These events may belong to a client that Accept has just replaced. The new socket is
    // non-blocking, so reading it too early only gives EAGAIN.
    if (port.client >= 0 && (clientEvents & (POLLIN | POLLHUP | POLLERR))) ReadClient(port, now);
    if (ptyEvents & POLLIN) {
        // One byte larger than a full read, for the status byte. Output that arrives while no
        // client is connected is read and discarded.
        std::array<std::uint8_t, READ_SIZE + 1> buffer;
        const ssize_t got = ::read(port.pty->MasterFd(), buffer.data(), buffer.size());
        // Packet mode: data after a zero status byte; settings notices are of no interest here.
        if (got > 1 && buffer[0] == 0 && port.client >= 0) {
            port.toClient.insert(port.toClient.end(), buffer.begin() + 1, buffer.begin() + got);
        }
    }
    Send(port, port.client, port.toClient, port.nextToClient, now, true);
    if (port.pty) Send(port, port.pty->MasterFd(), port.toDevice, port.nextToDevice, now, false);
}

int SerialServer::Timeout(TimePoint now) const {
    TimePoint soonest = now + std::chrono::seconds(1);
    for (const auto& [key, port] : m_ports) {
        if (port->refuseUntil) soonest = std::min(soonest, *port->refuseUntil);
        if (port->bindFailed) soonest = std::min(soonest, now + std::chrono::milliseconds(500));
        if (m_settings.pace && !port->toClient.empty())
            soonest = std::min(soonest, port->nextToClient);
        if (m_settings.pace && !port->toDevice.empty())
            soonest = std::min(soonest, port->nextToDevice);
    }
    // Rounded up, so that 0.4 ms becomes 1 and not 0, with which poll would return at once and the
    // loop would spin until the time came. A time already past gives 0.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(soonest - now).count();
    return static_cast<int>(std::max<long long>(wait, 0));
}

void SerialServer::Loop() {
    std::vector<pollfd> fds;
    std::vector<Port*> order;
    while (!m_stop) {
        TimePoint now = std::chrono::steady_clock::now();
        std::optional<std::vector<SerialBoard>> pending;
        {
            std::lock_guard lock(m_mutex);
            std::swap(pending, m_pending);
        }
        if (pending) Apply(std::move(*pending), now);
        if (m_cut.exchange(false)) {
            for (auto& [key, port] : m_ports) Cut(*port, now, "on request");
        }
        // Entry 0 is the eventfd, then three entries for each board in step with order: board 2
        // has 7, 8 and 9.
        fds.assign(1, pollfd{m_wake, POLLIN, 0});
        order.clear();
        for (auto& [key, port] : m_ports) {
            if (port->refuseUntil && now >= *port->refuseUntil) {
                port->refuseUntil.reset();
                Listen(*port);
            } else if (port->listener < 0 && port->bindFailed && !port->refuseUntil) {
                Listen(*port);
            }
            // Checked before reading, so one read may pass the limit: 65535 bytes waiting and
            // 16384 read make 81919.
            const bool roomForClient = port->toClient.size() < BACKLOG;
            const bool roomForDevice = port->toDevice.size() < BACKLOG;
            short client = 0;
            if (roomForClient && roomForDevice) client |= POLLIN;
            // POLLOUT is asked for only when Send would really write; otherwise a writable socket
            // would end each poll at once.
            if (!port->toClient.empty() && (!m_settings.pace || now >= port->nextToClient)) {
                client |= POLLOUT;
            }
            short pty = 0;
            if (port->pty) {
                if (roomForClient) pty |= POLLIN;
                if (!port->toDevice.empty() && (!m_settings.pace || now >= port->nextToDevice)) {
                    pty |= POLLOUT;
                }
            }
            fds.push_back({port->listener, POLLIN, 0});
            fds.push_back({port->client, client, 0});
            fds.push_back({port->pty ? port->pty->MasterFd() : -1, pty, 0});
            order.push_back(port.get());
        }
        if (::poll(fds.data(), fds.size(), Timeout(now)) < 0 && errno != EINTR) {
            m_log("serial: poll: " + GetErrorText(errno));
            return;
        }
        if (fds[0].revents & POLLIN) {
            // Reading sets the count back to zero; left unread, it would end every later poll
            // immediately.
            std::uint64_t count = 0;
            [[maybe_unused]] auto got = ::read(m_wake, &count, sizeof count);
        }
        // Poll may have slept for up to a second, and with the old time paced chunks now due would
        // still look early.
        now = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < order.size(); ++i) {
            Serve(*order[i], fds[1 + 3 * i].revents, fds[2 + 3 * i].revents, fds[3 + 3 * i].revents,
                  now);
        }
    }
}

}  // namespace quorvane::sim
