// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "cli/CliCommand.h"
#include "cli/PlanFile.h"
#include "cli/PlanResolution.h"
#include "cli/ProbeOptions.h"
#include "cli/ReportFile.h"
#include "cli/ScanRunner.h"
#include "cli/TargetOptions.h"

namespace quorvane::cli {

// quorvane-cli plan check|apply PLAN.csv: many boards configured from one spreadsheet. Every
// cell is checked, then one scan finds the boards and the plan is checked as a whole, all before
// anything is sent; apply then sends one command per board that needs one, paced, waits once and
// verifies every board with one scan. Once a command has left, every ending (a signal, a failed
// verifying scan, a resource limit) prints each row's outcome, writes the report asked for and
// exits with EXIT_SENT_UNFINISHED unless the run got to its end.
class PlanCommand final : public CliCommand {
public:
    explicit PlanCommand(CLI::App& app);
    int Run(CliEnvironment& env) override;

    // Between two commands, so that a thousand of them do not arrive as one burst.
    static constexpr Duration DEFAULT_PACE{2};
    // How long the boards are given to apply their commands before the verifying scan.
    static constexpr Duration APPLY_WAIT{3000};

private:
    struct Outcome;
    struct ApplyRun;

    int Check(CliEnvironment& env, const Plan& plan, const PlanResolution& resolution) const;
    int DryRun(CliEnvironment& env, const Plan& plan, const PlanResolution& resolution) const;
    int Refuse(CliEnvironment& env, const Plan& plan, const PlanResolution& resolution);
    // The steps of apply, each ending early once the run is stopped or has failed: the
    // commands, paced; the boards' time to apply them; the verifying scan; the rows' outcomes
    // printed, the report written and the exit status.
    int Apply(CliEnvironment& env, const Plan& plan, const PlanResolution& resolution,
              const ScanOptions& options);
    void Send(CliEnvironment& env, const PlanResolution& resolution, const ScanOptions& options,
              ScanStopper& stopper, ApplyRun& run);
    void Wait(CliEnvironment& env, ScanStopper& stopper, ApplyRun& run) const;
    void Verify(CliEnvironment& env, const PlanResolution& resolution, const ScanOptions& options,
                ScanStopper& stopper, ApplyRun& run) const;
    int Report(CliEnvironment& env, const Plan& plan, const PlanResolution& resolution,
               const ApplyRun& run);
    // The report asked for, put in place; false (the reason on stderr) when it cannot be.
    bool WriteReport(CliEnvironment& env, const Plan& plan, const PlanResolution& resolution,
                     const ApplyRun& run);

    CLI::App* m_check = nullptr;
    CLI::App* m_apply = nullptr;
    TargetOptions m_target;
    ProbeOptions m_probe;
    std::string m_file;
    bool m_offline = false;
    bool m_dryRun = false;
    std::optional<std::string> m_report;
    ReportFile m_reportFile;  // prepared before anything is sent
    std::string m_pace = std::to_string(DEFAULT_PACE.count());  // milliseconds
    std::string m_wait = "3";                                   // seconds
};

}  // namespace quorvane::cli
