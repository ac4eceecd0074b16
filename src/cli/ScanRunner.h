// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "cli/CliEnvironment.h"
#include "protocol/BoardTable.h"
#include "protocol/DiscoveryScan.h"

namespace quorvane::cli {

// Ends the scan that runs at the moment, and every one after it, from any thread (a signal's).
class ScanStopper {
public:
    void Stop();
    bool Stopped() const { return m_stopped.load(); }
    // Pauses for d unless stopped; returns early when stopped meanwhile.
    void Sleep(Clock& clock, Duration d) { clock.Sleep(d, m_token); }

    void Attach(DiscoveryScan* scan);

private:
    std::mutex m_mutex;
    DiscoveryScan* m_scan = nullptr;  // guarded by m_mutex
    std::atomic<bool> m_stopped{false};
    CancelToken m_token;
};

struct ScanOutcome {
    ScanResult result;
    std::vector<EnetPacket> devices;  // received form, in arrival order
    BoardTable table;                 // the same replies, one entry per board, with their sources
};

// Runs one discovery scan for a command: its log lines go to stderr (every level with verbose,
// else errors only: device lines are the command's own output), its progress to a terminal.
// stopper, when given, may end it early from another thread.
ScanOutcome RunScan(CliEnvironment& env, const ScanOptions& options, bool verbose,
                    ScanStopper* stopper = nullptr);

}  // namespace quorvane::cli
