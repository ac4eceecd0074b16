// SPDX-License-Identifier: MIT
// quorvane-sim: emulated boards for demos, tests and scripts.
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>

#include "lab/LabCheck.h"
#include "sim/BoardMove.h"
#include "sim/BoardSet.h"
#include "sim/BoardSource.h"
#include "sim/Responder.h"
#include "sim/SerialServer.h"
#include "sim/SimArguments.h"
#include "sim/SimServer.h"

using namespace quorvane;
using namespace quorvane::sim;

namespace {

void Log(const std::string& line) { std::fprintf(stderr, "quorvane-sim: %s\n", line.c_str()); }

int Fail(int code, const std::string& message) {
    Log(message);
    if (code == 2) std::fputs("Run with --help for the options.\n", stderr);
    return code;
}

// SIGHUP: the boards file read again, so that boards appear, change and leave while scans run.
// A file that cannot be read leaves the boards as they are.
void Reload(const SimConfig& config, Responder& responder) {
    if (!config.boardsFile) {
        Log("SIGHUP ignored: the boards are generated (--count), there is no file to read again");
        return;
    }
    try {
        std::vector<SimBoard> boards = LoadBoards(config);
        const std::size_t count = boards.size();
        const std::size_t dropped = responder.ReplaceBoards(BoardSet(std::move(boards)));
        Log("reloaded " + *config.boardsFile + ": " + std::to_string(count) +
            (count == 1 ? " board" : " boards") +
            (dropped > 0 ? ", " + std::to_string(dropped) + " configuration commands dropped" : ""));
    } catch (const std::invalid_argument& e) {
        Log(std::string("reload refused, the boards stay as they were: ") + e.what());
    }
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

int main(int argc, char** argv) {
    const SimEnvironment environment{lab::InsidePrivateLab(), std::random_device{}()};
    const SimArgumentsResult parsed =
        ParseSimArguments(std::vector<std::string>(argv + 1, argv + argc), environment);
    if (!parsed.config) {
        if (parsed.exitCode == 0) {
            std::fputs(parsed.message.c_str(), stdout);
            return 0;
        }
        return Fail(parsed.exitCode, parsed.message);
    }
    const SimConfig& config = *parsed.config;

    std::vector<SimBoard> boards;
    try {
        boards = LoadBoards(config);
    } catch (const std::invalid_argument& e) {
        return Fail(2, e.what());
    }
    const std::size_t boardCount = boards.size();

    // Signals arrive through a descriptor the event loop polls, so a stop or a reload never
    // interrupts a send half done.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    if (config.serial.mode != SerialMode::Off) {
        sigaddset(&stopSignals, SIGUSR1);
        sigaddset(&stopSignals, SIGUSR2);
    }
    if (sigprocmask(SIG_BLOCK, &stopSignals, nullptr) != 0) return Fail(1, "sigprocmask failed");
    const int stopFd = signalfd(-1, &stopSignals, SFD_NONBLOCK | SFD_CLOEXEC);
    if (stopFd < 0) return Fail(1, "signalfd failed");

    ResponderSettings settings;
    settings.replyMode = config.replyMode;
    settings.bindAddress = config.bindAddress;
    settings.applyDelay = config.applyDelay;
    settings.misbehaviour = config.misbehaviour;
    settings.seed = config.seed;
    Responder responder(BoardSet(std::move(boards)), settings);
    SteadyClock clock;
    SimServer server(responder, clock, Log, config.verbose);
    if (const auto failure = server.Open({config.bindAddress, config.port})) {
        return Fail(1, *failure);
    }
    Log("listening on " + EndpointText(server.LocalEndpoint()) + " with " +
        std::to_string(boardCount) + (boardCount == 1 ? " board" : " boards") + ", replies by " +
        (config.replyMode == ReplyMode::Broadcast ? "broadcast" : "unicast") + ", seed " +
        std::to_string(config.seed));

    const bool anyAddress = lab::InsidePrivateLab() || !IsLoopback(config.bindAddress);
    std::optional<SerialServer> serial;
    int timer = -1;
    if (config.serial.mode != SerialMode::Off) {
        serial.emplace(config.serial, Log);
        if (!serial->Start()) return Fail(1, "the serial side cannot start");
        serial->SetBoards(ServedBoards(responder.Boards(), anyAddress));
        timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        const itimerspec every{{0, 250'000'000}, {0, 250'000'000}};
        if (timer < 0 || timerfd_settime(timer, 0, &every, nullptr) != 0) {
            return Fail(1, "timerfd failed");
        }
    }
    const int waitFd = WaitDescriptor(stopFd, timer);
    if (waitFd < 0) return Fail(1, "epoll failed");

    for (;;) {
        server.Run(waitFd);
        if (serial) {
            std::uint64_t ticks = 0;
            if (::read(timer, &ticks, sizeof ticks) == static_cast<ssize_t>(sizeof ticks)) {
                serial->SetBoards(ServedBoards(responder.Boards(), anyAddress));
            }
        }
        signalfd_siginfo info{};
        const ssize_t got = ::read(stopFd, &info, sizeof info);
        if (got < 0 && errno == EAGAIN) continue;
        if (got != static_cast<ssize_t>(sizeof info)) break;
        if (info.ssi_signo == SIGHUP) {
            Reload(config, responder);
            continue;
        }
        if (info.ssi_signo == SIGUSR1) {
            serial->CutAll();
            continue;
        }
        if (info.ssi_signo == SIGUSR2) {
            responder.ReplaceBoards(BoardSet(MovedBoards(responder.Boards())));
            serial->SetBoards(ServedBoards(responder.Boards(), anyAddress));
            Log("every board moved to a new address");
            continue;
        }
        if (server.Waiting() > 0) Log(std::to_string(server.Waiting()) + " datagrams not sent");
        Log(std::string("stopping on SIG") + sigabbrev_np(static_cast<int>(info.ssi_signo)) +
            " after " + std::to_string(server.DatagramsSent()) + " datagrams sent");
        break;
    }
    ::close(waitFd);
    if (timer >= 0) ::close(timer);
    ::close(stopFd);
    return 0;
}
