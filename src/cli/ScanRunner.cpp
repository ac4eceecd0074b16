// SPDX-License-Identifier: MIT
#include "cli/ScanRunner.h"

#include "cli/ProgressLine.h"
#include "cli/StreamLogTarget.h"

namespace quorvane::cli {

namespace {

class CollectingEvents final : public ScanEvents {
public:
    CollectingEvents(LogWriter& log, ProgressLine& progress, bool verbose)
        : m_log(log), m_progress(progress), m_verbose(verbose) {}

    void OnLog(int level, const std::string& text) override { m_log.LogPrintf(level, "%s", text.c_str()); }
    void OnDevice(const EnetPacket& record, const std::string& line) override {
        if (m_verbose) m_log.LogDevice(1, static_cast<int>(devices.size()), line);
        devices.push_back(record);
    }
    void OnProgress(Duration remaining, std::size_t kept) override {
        m_progress.Update(remaining, kept);
    }

    std::vector<EnetPacket> devices;

private:
    LogWriter& m_log;
    ProgressLine& m_progress;
    bool m_verbose;
};

}  // namespace

ScanOutcome RunScan(CliEnvironment& env, const ScanOptions& options, bool verbose) {
    ProgressLine progress(env.err, env.clock, env.errIsTerminal);
    StreamLogTarget target(env.err, [&progress] { progress.Clear(); });
    LogWriter log(target);
    log.SetLevel(verbose ? 0 : 1, false);

    const std::shared_ptr<UdpTransport> transport = env.makeTransport();
    CollectingEvents events(log, progress, verbose);
    DiscoveryScan scan(*transport, env.clock, events, options);
    ScanOutcome outcome;
    outcome.result = scan.RunDiscovery();
    progress.Clear();
    outcome.devices = std::move(events.devices);
    return outcome;
}

}  // namespace quorvane::cli
