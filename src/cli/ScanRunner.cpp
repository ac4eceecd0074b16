// SPDX-License-Identifier: MIT
#include "cli/ScanRunner.h"

#include "cli/CommandLog.h"
#include "cli/ProgressLine.h"

namespace quorvane::cli {

namespace {

class CollectingEvents final : public ScanEvents {
public:
    CollectingEvents(LogWriter& log, ProgressLine& progress, bool verbose, std::size_t keepAtMost)
        : table(keepAtMost), m_log(log), m_progress(progress), m_verbose(verbose) {}

    void OnLog(LogLevel level, const std::string& text) override { m_log.Log(level, text); }
    void OnReply(const ScanReply& reply) override {
        table.Add(reply.record, reply.source);
        ScanEvents::OnReply(reply);
    }
    void OnDevice(const EnetPacket& record, const std::string& line) override {
        if (m_verbose) m_log.Log(LogLevel::Shown, line, static_cast<int>(devices.size()));
        devices.push_back(record);
    }
    void OnProgress(Duration remaining, std::size_t kept) override {
        m_progress.Update(remaining, kept);
    }

    std::vector<EnetPacket> devices;
    BoardTable table;

private:
    LogWriter& m_log;
    ProgressLine& m_progress;
    bool m_verbose;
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
                    ScanStopper* stopper) {
    ProgressLine progress(env.err, env.clock, env.errIsTerminal);
    CommandLog log(env, verbose, [&progress] { progress.Clear(); });

    const std::shared_ptr<UdpTransport> transport = env.makeTransport();
    CollectingEvents events(log.Writer(), progress, verbose, options.maxDevices);
    DiscoveryScan scan(*transport, env.clock, events, options);
    if (stopper) stopper->Attach(&scan);
    ScanOutcome outcome;
    outcome.result = scan.RunDiscovery();
    if (stopper) stopper->Attach(nullptr);
    progress.Clear();
    outcome.devices = std::move(events.devices);
    outcome.table = std::move(events.table);
    return outcome;
}

}  // namespace quorvane::cli
