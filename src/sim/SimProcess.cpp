// SPDX-License-Identifier: MIT
#include "sim/SimProcess.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "sim/BoardSource.h"
#include "sim/BoardsReload.h"
#include "sim/Responder.h"

namespace quorvane::sim {

namespace {

ResponderSettings SettingsOf(const SimConfig& config) {
    ResponderSettings settings;
    settings.replyMode = config.replyMode;
    settings.bindAddress = config.bindAddress;
    settings.applyDelay = config.applyDelay;
    settings.misbehaviour = config.misbehaviour;
    settings.seed = config.seed;
    return settings;
}

}  // namespace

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
    if (const auto failure = server.Open({m_config.bindAddress, m_config.port})) {
        m_log(*failure);
        ::close(stopFd);
        return 1;
    }
    m_log("listening on " + EndpointText(server.LocalEndpoint()) + " with " +
          std::to_string(boardCount) + (boardCount == 1 ? " board" : " boards") + ", replies by " +
          (m_config.replyMode == ReplyMode::Broadcast ? "broadcast" : "unicast") + ", seed " +
          std::to_string(m_config.seed));

    BoardsReload reload(m_config, responder, m_log);
    for (;;) {
        server.Run(stopFd);
        signalfd_siginfo info{};
        if (::read(stopFd, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) break;
        if (info.ssi_signo == SIGHUP) {
            reload.Reload();
            continue;
        }
        if (server.Waiting() > 0) m_log(std::to_string(server.Waiting()) + " datagrams not sent");
        m_log(std::string("stopping on SIG") + sigabbrev_np(static_cast<int>(info.ssi_signo)) +
              " after " + std::to_string(server.DatagramsSent()) + " datagrams sent");
        break;
    }
    ::close(stopFd);
    return 0;
}

}  // namespace quorvane::sim
