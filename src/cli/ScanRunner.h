// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include "cli/CliEnvironment.h"
#include "core/discovery/BoardTable.h"
#include "core/discovery/DiscoveryScan.h"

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
    BoardTable table;  // one entry per board, with their sources, warnings computed
};

// Runs one discovery scan for a command: its log lines go to stderr (every level with verbose,
// else errors only: device lines are the command's own output), its progress to a terminal.
// stopper, when given, may end it early from another thread. With onlyMac the table keeps just
// that board's replies, however many others answer, and the stop rules wait for it alone.
ScanOutcome RunScan(CliEnvironment& env, const ScanOptions& options, bool verbose,
                    ScanStopper* stopper = nullptr, std::optional<MacAddress> onlyMac = {});

// "Expected N boards, M answered" on stderr when --expect was not met; true when it was not.
bool ReportExpectMissed(CliEnvironment& env, const ScanOptions& options,
                        const ScanOutcome& outcome);

}  // namespace quorvane::cli
