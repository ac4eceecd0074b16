// SPDX-License-Identifier: MIT
// quorvane-sim: emulated boards for demos, tests and scripts.
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <stdexcept>

#include "lab/LabCheck.h"
#include "sim/BoardSet.h"
#include "sim/BoardSource.h"
#include "sim/Responder.h"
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

int RunSimulator(int argc, char** argv) {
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
    if (const auto failure = server.Open({config.bindAddress, config.port}, config.sharePort)) {
        return Fail(1, *failure);
    }
    Log("listening on " + EndpointText(server.LocalEndpoint()) + " with " +
        std::to_string(boardCount) + (boardCount == 1 ? " board" : " boards") + ", replies by " +
        (config.replyMode == ReplyMode::Broadcast ? "broadcast" : "unicast") + ", seed " +
        std::to_string(config.seed));

    for (;;) {
        server.Run(stopFd);
        signalfd_siginfo info{};
        if (::read(stopFd, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) break;
        if (info.ssi_signo == SIGHUP) {
            Reload(config, responder);
            continue;
        }
        if (server.Waiting() > 0) Log(std::to_string(server.Waiting()) + " datagrams not sent");
        Log(std::string("stopping on SIG") + sigabbrev_np(static_cast<int>(info.ssi_signo)) +
            " after " + std::to_string(server.DatagramsSent()) + " datagrams sent");
        break;
    }
    ::close(stopFd);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // No limit of memory or threads ends the simulator without a line saying why.
    try {
        return RunSimulator(argc, argv);
    } catch (const std::bad_alloc&) {
        return Fail(1, "out of memory");
    } catch (const std::exception& e) {
        return Fail(1, std::string("internal failure: ") + e.what());
    }
}
