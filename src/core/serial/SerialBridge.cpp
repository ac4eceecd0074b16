// SPDX-License-Identifier: MIT
#include "core/serial/SerialBridge.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "core/network/ErrorText.h"

namespace quorvane {

namespace {

constexpr std::size_t READ_SIZE = 16 * 1024;
// Bytes from the board waiting for the application at most before the socket is left unread,
// so that a slow reader slows the board down instead of growing this.
constexpr std::size_t TTY_BACKLOG = 64 * 1024;

std::string EndpointText(Ipv4Endpoint endpoint) {
    return AddressToText(endpoint.address) + ":" + std::to_string(endpoint.port);
}

}  // namespace

SerialBridge::SerialBridge(PosixPty& pty, Clock& clock, BridgeSettings settings, BridgeHooks hooks,
                           BridgeCounters& counters)
    : m_pty(pty),
      m_clock(clock),
      m_settings(settings),
      m_hooks(std::move(hooks)),
      m_counters(counters),
      m_machine(settings.board, settings.policy, clock.Now()),
      m_toBoard(settings.whileDown, settings.holdLimit),
      m_baud(pty.Settings().value_or(TtySettings{})) {
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_settings.onOpen) {
        m_applicationAway = true;
        m_machine.Pause();
    }
}

SerialBridge::~SerialBridge() {
    if (m_hooks.cancelRediscovery) m_hooks.cancelRediscovery();
    if (m_scan.joinable()) m_scan.join();
    if (m_wake >= 0) ::close(m_wake);
}

void SerialBridge::Stop() {
    m_stop = true;
    if (m_hooks.cancelRediscovery) m_hooks.cancelRediscovery();
    const std::uint64_t one = 1;
    if (m_wake >= 0) [[maybe_unused]]
        auto written = ::write(m_wake, &one, sizeof one);
}

void SerialBridge::Log(const std::string& line) const {
    if (m_hooks.log) m_hooks.log(line);
}

void SerialBridge::Status(const std::string& line) const {
    if (m_hooks.status) m_hooks.status(line);
}

bool SerialBridge::Run() {
    if (m_wake < 0) return false;
    Status("connecting to " + EndpointText(m_machine.Endpoint()));
    while (!m_stop) {
        TimePoint now = m_clock.Now();
        if (m_hooks.alive) m_hooks.alive();
        if (m_settings.onOpen) CheckApplication(now);
        StartActions(now);

        const bool up = m_machine.CurrentState() == ConnectionMachine::State::Up;
        const bool connecting = m_machine.CurrentState() == ConnectionMachine::State::Connecting;
        std::array<pollfd, 3> fds{};
        fds[0] = {m_wake, POLLIN, 0};
        short tty = 0;
        // While the board is away the tty is read all the time, so that the application never
        // blocks on a write; the hold buffer decides what is kept.
        if (!up || m_toBoard.Room() > 0) tty |= POLLIN;
        if (m_toTtyStart < m_toTty.size()) tty |= POLLOUT;
        // A master without an application polls POLLHUP at once: CheckApplication looks again.
        fds[1] = {m_applicationAway ? -1 : m_pty.MasterFd(), tty, 0};
        short board = 0;
        if (connecting) board = POLLOUT;
        if (up) {
            if (m_toTty.size() - m_toTtyStart < TTY_BACKLOG) board |= POLLIN;
            if (!m_toBoard.Empty()) board |= POLLOUT;
        }
        fds[2] = {m_connection ? m_connection->Fd() : -1, board, 0};

        const int ready = ::poll(fds.data(), fds.size(), PollTimeout(now));
        if (ready < 0 && errno != EINTR) {
            Log("poll: " + GetErrorText(errno));
            return false;
        }
        now = m_clock.Now();
        if (fds[0].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] auto got = ::read(m_wake, &count, sizeof count);
            TakeRediscovery(now);
        }
        if (m_connection && fds[2].revents != 0) {
            if (connecting) {
                FinishConnect(now, m_connection->ConnectResult());
            } else {
                if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) ReadBoard(now);
                if (m_connection && (fds[2].revents & POLLOUT)) WriteBoard(now);
            }
        } else if (connecting && now >= m_connectDeadline) {
            FinishConnect(now, ETIMEDOUT);
        }
        if (fds[1].revents & POLLIN) ReadTty();
        if (fds[1].revents & POLLOUT) WriteTty();
    }
    return true;
}

int SerialBridge::PollTimeout(TimePoint now) const {
    std::optional<TimePoint> due = m_machine.Due();
    if (m_machine.CurrentState() == ConnectionMachine::State::Connecting) due = m_connectDeadline;
    if (m_applicationAway) {
        const TimePoint look = now + std::chrono::milliseconds(200);
        due = due ? std::min(*due, look) : look;
    }
    if (m_hooks.aliveEvery.count() > 0) {
        const TimePoint beat = now + m_hooks.aliveEvery;
        due = due ? std::min(*due, beat) : beat;
    }
    if (!due) return -1;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - now).count();
    return static_cast<int>(std::clamp<long long>(wait, 0, 60000));
}

void SerialBridge::StartActions(TimePoint now) {
    for (;;) {
        switch (m_machine.Next(now)) {
            case ConnectionMachine::Action::None:
                return;
            case ConnectionMachine::Action::Rediscover:
                StartRediscovery();
                break;
            case ConnectionMachine::Action::Connect:
                StartConnect(now);
                if (m_machine.CurrentState() == ConnectionMachine::State::Connecting) return;
                break;
        }
    }
}

void SerialBridge::StartConnect(TimePoint now) {
    int error = 0;
    m_connection = PosixTcpConnection::Start(m_machine.Endpoint(), m_settings.tcp, error);
    if (!m_connection) {
        FinishConnect(now, error);
        return;
    }
    m_connectDeadline = now + m_settings.connectTimeout;
}

void SerialBridge::FinishConnect(TimePoint now, int error) {
    const Ipv4Endpoint to = m_machine.Endpoint();
    if (error == 0) {
        const int failures = m_machine.FailuresInARow();
        const bool before = m_machine.EverConnected();
        m_machine.OnConnected();
        m_counters.connected = true;
        ++m_counters.connects;
        if (before || failures > 0) ++m_counters.reconnects;
        std::string line = (before ? "reconnected to " : "connected to ") + EndpointText(to);
        if (failures > 0) line += " after " + std::to_string(failures + 1) + " attempts";
        if (m_droppedWhileAway > 0) {
            line += "; " + std::to_string(m_droppedWhileAway) +
                    " bytes written while the board was away were dropped";
        } else if (!m_toBoard.Empty()) {
            line += "; sending " + std::to_string(m_toBoard.Size()) + " bytes held meanwhile";
        }
        Log(line);
        Status("connected to " + EndpointText(to));
        m_droppedWhileAway = 0;
        m_awayReported = false;
        return;
    }
    m_connection.reset();
    m_machine.OnConnectFailed(now);
    if (!m_awayReported) {
        Log("cannot connect to " + EndpointText(to) + ": " + GetErrorText(error) + "; retrying");
        Status("board away, retrying");
        m_awayReported = true;
    }
    if (const auto moved = m_machine.TakeMove()) {
        Log("board moved from " + EndpointText(to) + " to " + EndpointText(*moved));
        ++m_counters.moves;
    }
}

void SerialBridge::Lose(TimePoint now, const std::string& why) {
    m_connection.reset();
    m_counters.connected = false;
    const std::size_t dropped = m_toBoard.OnAway();
    m_droppedWhileAway += dropped;
    m_counters.droppedBytes += dropped;
    m_machine.OnLost(now);
    Log("connection to " + EndpointText(m_machine.Endpoint()) + " lost (" + why +
        "); reconnecting");
    Status("board away, retrying");
    m_awayReported = true;
}

void SerialBridge::StartRediscovery() {
    if (!m_hooks.rediscover) {
        m_machine.OnRediscovered(std::nullopt, m_clock.Now());
        return;
    }
    if (m_scan.joinable()) m_scan.join();
    Log("looking for the board by its MAC");
    m_scan = std::thread([this] {
        std::optional<Ipv4Endpoint> found = m_hooks.rediscover();
        {
            std::lock_guard lock(m_scanMutex);
            m_scanResult = found;
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(m_wake, &one, sizeof one);
    });
}

void SerialBridge::TakeRediscovery(TimePoint now) {
    std::optional<std::optional<Ipv4Endpoint>> result;
    {
        std::lock_guard lock(m_scanMutex);
        std::swap(result, m_scanResult);
    }
    if (!result) return;
    const Ipv4Endpoint before = m_machine.Endpoint();
    if (m_machine.OnRediscovered(*result, now)) {
        Log("board moved from " + EndpointText(before) + " to " +
            EndpointText(m_machine.Endpoint()));
        ++m_counters.moves;
    } else if (!*result) {
        Log("the board did not answer the scan; retrying at " + EndpointText(before));
    }
}

void SerialBridge::ReadBoard(TimePoint now) {
    std::array<std::uint8_t, READ_SIZE> buffer;
    const ssize_t got = ::recv(m_connection->Fd(), buffer.data(), buffer.size(), 0);
    if (got > 0) {
        m_toTty.insert(m_toTty.end(), buffer.begin(), buffer.begin() + got);
        m_counters.rxBytes += static_cast<std::uint64_t>(got);
        WriteTty();
        return;
    }
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
    Lose(now, got == 0 ? "closed by the board" : GetErrorText(errno));
}

void SerialBridge::WriteBoard(TimePoint now) {
    const auto pending = m_toBoard.Front();
    const ssize_t sent = ::send(m_connection->Fd(), pending.data(), pending.size(), MSG_NOSIGNAL);
    if (sent >= 0) {
        m_toBoard.Consume(static_cast<std::size_t>(sent));
        m_counters.txBytes += static_cast<std::uint64_t>(sent);
        return;
    }
    if (errno == EAGAIN || errno == EINTR) return;
    Lose(now, GetErrorText(errno));
}

void SerialBridge::ReadTty() {
    std::array<std::uint8_t, READ_SIZE + 1> buffer;
    bool up = m_machine.CurrentState() == ConnectionMachine::State::Up;
    // Up, the read takes no more than fits, so that nothing is dropped while connected.
    const std::size_t room = up ? std::min(m_toBoard.Room(), READ_SIZE) : READ_SIZE;
    const ssize_t got = ::read(m_pty.MasterFd(), buffer.data(), room + 1);
    if (got <= 0) return;
    // In packet mode each read begins with a status byte: 0 before data, flags alone otherwise.
    if (buffer[0] != TIOCPKT_DATA) {
        if (buffer[0] & TIOCPKT_IOCTL) OnSettingsNotice();
        return;
    }
    const std::span<const std::uint8_t> data(buffer.data() + 1, static_cast<std::size_t>(got - 1));
    if (m_pendingBaud != 0) {
        TakePendingBaud();
        up = m_machine.CurrentState() == ConnectionMachine::State::Up;
    }
    const std::size_t dropped = m_toBoard.Offer(data, up);
    if (dropped > 0) {
        if (m_droppedWhileAway == 0) {
            Log(m_settings.whileDown == WhileDown::Hold
                    ? "the board is away and " + std::to_string(m_toBoard.Limit()) +
                          " bytes are held; dropping what the application writes"
                    : "the board is away; dropping what the application writes");
        }
        m_droppedWhileAway += dropped;
        m_counters.droppedBytes += dropped;
    }
    if (up && !m_toBoard.Empty()) WriteBoard(m_clock.Now());
}

void SerialBridge::WriteTty() {
    const std::size_t pending = m_toTty.size() - m_toTtyStart;
    if (pending == 0) return;
    const ssize_t written = ::write(m_pty.MasterFd(), m_toTty.data() + m_toTtyStart, pending);
    if (written <= 0) return;
    m_toTtyStart += static_cast<std::size_t>(written);
    if (m_toTtyStart == m_toTty.size()) {
        m_toTty.clear();
        m_toTtyStart = 0;
    } else if (m_toTtyStart >= TTY_BACKLOG) {
        m_toTty.erase(m_toTty.begin(), m_toTty.begin() + static_cast<std::ptrdiff_t>(m_toTtyStart));
        m_toTtyStart = 0;
    }
}

void SerialBridge::CheckApplication(TimePoint now) {
    const bool present = m_pty.ApplicationPresent();
    if (present == !m_applicationAway) return;
    m_applicationAway = !present;
    if (present) {
        Log("the tty was opened; connecting");
        m_machine.Resume(now);
        return;
    }
    if (m_connection) {
        m_connection.reset();
        m_counters.connected = false;
        Log("the tty was closed; disconnected from " + EndpointText(m_machine.Endpoint()));
    }
    m_machine.Pause();
    m_toTty.clear();
    m_toTtyStart = 0;
    m_toBoard.Consume(m_toBoard.Size());
    m_awayReported = false;
    Status("waiting for an application to open the tty");
}

void SerialBridge::OnSettingsNotice() {
    const std::optional<TtySettings> settings = m_pty.Settings();
    if (!settings) return;
    const BaudWatcher::Verdict verdict = m_baud.OnNotice(*settings);
    if (verdict.rearm) m_pty.Rearm();
    // A rate counts once the application writes with it: a program closing the tty sets its
    // old settings back (libmodbus does), and following that would flip the board each time.
    if (verdict.baud) m_pendingBaud = *verdict.baud;
}

void SerialBridge::TakePendingBaud() {
    const std::uint32_t baud = std::exchange(m_pendingBaud, 0);
    if (baud == 0 || m_settings.boardBaud == 0 || baud == m_settings.boardBaud) return;
    Log("the application set " + std::to_string(baud) + " baud; the board runs at " +
        std::to_string(m_settings.boardBaud) + " (the rate cannot travel over the connection)");
    if (!m_hooks.baudChanged) return;
    const std::optional<std::uint32_t> now = m_hooks.baudChanged(baud);
    if (!now || *now == m_settings.boardBaud) return;
    m_settings.boardBaud = *now;
    if (m_machine.CurrentState() == ConnectionMachine::State::Up) {
        Lose(m_clock.Now(), "the board's baud rate changed to " + std::to_string(*now));
    }
}

}  // namespace quorvane
