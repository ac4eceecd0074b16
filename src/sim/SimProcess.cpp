// SPDX-License-Identifier: MIT
#include "sim/SimProcess.h"

#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>

#include "sim/BoardMove.h"
#include "sim/BoardSource.h"
#include "sim/BoardsReload.h"
#include "sim/Responder.h"
#include "sim/SerialServer.h"

namespace quorvane::sim {

namespace {

// Runs the simulator from loading the boards to shutdown and gives the exit status. Boards load
// first, then the signals are blocked and turned into a descriptor, and only after that do the
// discovery socket and the optional serial side start. The main loop lets the server work until a
// signal or the timer is readable, handles it and goes back in. The responder holds the current
// boards; the serial side is given a filtered list drawn from them.
ResponderSettings SettingsOf(const SimConfig& config) {
    ResponderSettings settings;
    settings.replyMode = config.replyMode;
    settings.bindAddress = config.bindAddress;
    settings.applyDelay = config.applyDelay;
    settings.misbehaviour = config.misbehaviour;
    settings.seed = config.seed;
    return settings;
}

// The boards whose serial line may be served here: outside a private network only those on a
// loopback address, as for the discovery socket.
std::vector<SerialBoard> ServedBoards(const BoardSet& boards, bool anyAddress) {
    std::vector<SerialBoard> served;
    for (const SerialBoard& board : SerialBoardsOf(boards)) {
        if (anyAddress || IsLoopback(board.endpoint.address)) served.push_back(board);
    }
    return served;
}

// One descriptor for the event loop to wait on: the signals and, with a serial side, a timer
// that brings the boards' addresses (changed by configuration commands) to the serial server.
int WaitDescriptor(int signals, int timer) {
    const int waiter = epoll_create1(EPOLL_CLOEXEC);
    if (waiter < 0) return -1;
    // SimServer::Run watches a single stop descriptor, hence the nesting. The epoll descriptor is
    // level-triggered and stays readable until both inner ones are drained. A timer of -1 means no
    // serial side.
    for (const int fd : {signals, timer}) {
        if (fd < 0) continue;
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        epoll_ctl(waiter, EPOLL_CTL_ADD, fd, &event);
    }
    return waiter;
}

}  // namespace

// Only a reference to config is kept, so the caller's object must outlive Run; a temporary passed
// here would dangle.
SimProcess::SimProcess(const SimConfig& config, SimServer::LogSink log)
    : m_config(config), m_log(std::move(log)) {}

int SimProcess::Run() {
    std::vector<SimBoard> boards;
    try {
        boards = LoadBoards(m_config);
    } catch (const std::invalid_argument& e) {
        m_log(e.what());
        return 2;
    }
    const std::size_t boardCount = boards.size();

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    const bool serialSide = m_config.serial.mode != SerialMode::Off;
    // The branches for these two signals use serial without testing it, so they are routed to the
    // descriptor only when a serial side exists.
    if (serialSide) {
        sigaddset(&stopSignals, SIGUSR1);
        sigaddset(&stopSignals, SIGUSR2);
    }
    // Blocking has to come before the descriptor is used: an unblocked SIGTERM would take its
    // default action and end the process instead of staying pending.
    if (sigprocmask(SIG_BLOCK, &stopSignals, nullptr) != 0) {
        m_log("sigprocmask failed");
        return 1;
    }
    const int stopFd = signalfd(-1, &stopSignals, SFD_NONBLOCK | SFD_CLOEXEC);
    if (stopFd < 0) {
        m_log("signalfd failed");
        return 1;
    }

    Responder responder(BoardSet(std::move(boards)), SettingsOf(m_config));
    SteadyClock clock;
    SimServer server(responder, clock, m_log, m_config.verbose);
    if (const auto failure = server.Open({m_config.bindAddress, m_config.port}, m_config.sharePort)) {
        m_log(*failure);
        ::close(stopFd);
        return 1;
    }
    m_log("listening on " + EndpointText(server.LocalEndpoint()) + " with " +
          std::to_string(boardCount) + (boardCount == 1 ? " board" : " boards") + ", replies by " +
          (m_config.replyMode == ReplyMode::Broadcast ? "broadcast" : "unicast") + ", seed " +
          std::to_string(m_config.seed));

    const bool anyAddress = m_config.serial.anyAddress;
    std::optional<SerialServer> serial;
    int timer = -1;
    if (serialSide) {
        serial.emplace(m_config.serial, m_log);
        if (!serial->Start()) {
            ::close(stopFd);
            return 1;
        }
        serial->SetBoards(ServedBoards(responder.Boards(), anyAddress));
        timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        const itimerspec every{{0, 250'000'000}, {0, 250'000'000}};
        if (timer < 0 || timerfd_settime(timer, 0, &every, nullptr) != 0) {
            m_log("timerfd failed");
            ::close(stopFd);
            return 1;
        }
    }
    const int waitFd = WaitDescriptor(stopFd, timer);
    if (waitFd < 0) {
        m_log("epoll failed");
        ::close(stopFd);
        return 1;
    }

    BoardsReload reload(m_config, responder, m_log);
    for (;;) {
        server.Run(waitFd);
        if (serial) {
            std::uint64_t ticks = 0;
            // The read clears the timer; otherwise waitFd would stay readable and Run would return
            // after one turn each time. The tick count is ignored, since one refresh covers one
            // expiry or five.
            if (::read(timer, &ticks, sizeof ticks) == static_cast<ssize_t>(sizeof ticks)) {
                serial->SetBoards(ServedBoards(responder.Boards(), anyAddress));
            }
        }
        signalfd_siginfo info{};
        const ssize_t got = ::read(stopFd, &info, sizeof info);
        // A wake for the timer alone leaves no signal to read, and the non-blocking descriptor
        // then gives EAGAIN. One signal is taken per pass; a second one pending keeps waitFd
        // readable for the next.
        if (got < 0 && errno == EAGAIN) continue;
        if (got != static_cast<ssize_t>(sizeof info)) break;
        if (info.ssi_signo == SIGHUP) {
            // The serial side is not told here; the next timer tick passes on changed boards,
            // within about 250 ms.
            reload.Reload();
            continue;
        }
        if (info.ssi_signo == SIGUSR1) {
            serial->CutAll();
            continue;
        }
        if (info.ssi_signo == SIGUSR2) {
            responder.ReplaceBoards(BoardSet(MovedBoards(responder.Boards())));
            serial->SetBoards(ServedBoards(responder.Boards(), anyAddress));
            m_log("every board moved to a new address");
            continue;
        }
        if (server.Waiting() > 0) m_log(std::to_string(server.Waiting()) + " datagrams not sent");
        // Only SIGINT and SIGTERM get this far. sigabbrev_np gives INT for SIGINT, so the prefix
        // is added.
        m_log(std::string("stopping on SIG") + sigabbrev_np(static_cast<int>(info.ssi_signo)) +
              " after " + std::to_string(server.DatagramsSent()) + " datagrams sent");
        break;
    }
    ::close(waitFd);
    if (timer >= 0) ::close(timer);
    ::close(stopFd);
    return 0;
}

}  // namespace quorvane::sim
