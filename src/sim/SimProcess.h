// SPDX-License-Identifier: MIT
#pragma once

#include "sim/SimConfig.h"
#include "sim/SimServer.h"

namespace quorvane::sim {

// The simulator's life once its arguments are read: the boards loaded, the socket opened, then
// serving until SIGINT or SIGTERM, with the boards file read again on each SIGHUP. Signals
// arrive through a descriptor the event loop polls, so that a stop or a reload never interrupts
// a send half done.
class SimProcess {
public:
    SimProcess(const SimConfig& config, SimServer::LogSink log);

    // The process's exit status: 0 after a stop by signal, 2 for boards that cannot be loaded
    // (a usage error), 1 when the socket or the signals cannot be set up. Each failure is logged.
    int Run();

private:
    const SimConfig& m_config;
    SimServer::LogSink m_log;
};

}  // namespace quorvane::sim
