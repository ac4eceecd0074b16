// SPDX-License-Identifier: MIT
#pragma once

#include "sim/Responder.h"
#include "sim/SimConfig.h"
#include "sim/SimServer.h"

namespace quorvane::sim {

// SIGHUP's work: the boards file read again, so that boards appear, change and leave while scans
// run. A file that cannot be read leaves the boards as they are; generated boards (--count) have
// no file to read. Each outcome is one log line.
class BoardsReload {
public:
    BoardsReload(const SimConfig& config, Responder& responder, SimServer::LogSink log);

    void Reload();

private:
    const SimConfig& m_config;
    Responder& m_responder;
    SimServer::LogSink m_log;
};

}  // namespace quorvane::sim
