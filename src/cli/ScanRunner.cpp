// SPDX-License-Identifier: MIT
#include "cli/ScanRunner.h"

#include "cli/CommandLog.h"
#include "cli/ProgressLine.h"

namespace quorvane::cli {

namespace {

class CollectingEvents final : public ScanEvents {
public:
    CollectingEvents(LogWriter& log, ProgressLine& progress, bool verbose, BoardTable& table)
        : m_log(log), m_progress(progress), m_verbose(verbose), m_table(table) {}

    void OnLog(LogLevel level, const std::string& text) override { m_log.Log(level, text); }
    // Every reply, kept in the scan's arrival list or not, so the board asked for is never lost.
    void OnReply(const ScanReply& reply) override {
        const BoardTable::Outcome added = m_table.Add(reply.record, reply.source);
        if (m_verbose && reply.kept) {
            m_log.Log(LogLevel::Shown, reply.Line(), static_cast<int>(added.index));
        }
    }
    void OnProgress(Duration remaining, std::size_t boards) override {
        m_progress.Update(remaining, boards);
    }

private:
    LogWriter& m_log;
    ProgressLine& m_progress;
    bool m_verbose;
    BoardTable& m_table;
};

}  // namespace

void ScanStopper::Stop() {
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    m_token.Cancel();
    if (m_scan) m_scan->Cancel();
}

void ScanStopper::Attach(DiscoveryScan* scan) {
    std::lock_guard lock(m_mutex);
    m_scan = scan;
    if (m_scan && m_stopped) m_scan->Cancel();
}

ScanOutcome RunScan(CliEnvironment& env, const ScanOptions& options, bool verbose,
                    ScanStopper* stopper, std::optional<MacAddress> onlyMac) {
    ProgressLine progress(env.err, env.clock, env.errIsTerminal);
    CommandLog log(env, verbose, [&progress] { progress.Clear(); });

    ScanOutcome outcome{{}, BoardTable(options.maxBoards, onlyMac)};
    {
        // The scan's own tables of boards and its socket go before the warnings are made, which
        // at tens of thousands of boards is when the command needs the most memory.
        const std::shared_ptr<UdpTransport> transport = env.makeTransport();
        CollectingEvents events(log.Writer(), progress, verbose, outcome.table);
        ScanOptions scanOptions = options;
        scanOptions.lookingFor = onlyMac;
        DiscoveryScan scan(*transport, env.clock, events, std::move(scanOptions));
        if (stopper) stopper->Attach(&scan);
        outcome.result = scan.RunDiscovery();
        if (stopper) stopper->Attach(nullptr);
    }
    progress.Clear();
    outcome.table.ComputeWarnings(options.interfaces);
    return outcome;
}

bool ReportExpectMissed(CliEnvironment& env, const ScanOptions& options,
                        const ScanOutcome& outcome) {
    if (options.expect == 0 || outcome.result.distinctBoards >= options.expect) return false;
    if (outcome.result.cancelled) return false;
    env.err << "Expected " << options.expect << " boards, " << outcome.result.distinctBoards
            << " answered" << std::endl;
    return true;
}

}  // namespace quorvane::cli
