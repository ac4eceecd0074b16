// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "cli/CliCommand.h"
#include "cli/PlanFile.h"
#include "cli/PlanResolution.h"
#include "cli/ProbeOptions.h"
#include "cli/TargetOptions.h"

namespace quorvane::cli {

// Reads and checks the plan in file; every problem is on stderr and nothing is returned when
// the file cannot be read or any cell is at fault.
std::optional<Plan> LoadPlan(CliEnvironment& env, const std::string& file);

// quorvane-cli plan check|apply PLAN.csv: many boards configured from one spreadsheet. Every
// cell is checked, then one scan finds the boards and the plan is checked as a whole, all before
// anything is sent; apply then sends one command per board that needs one, paced, waits once and
// verifies every board with one scan.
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

    int Check(CliEnvironment& env, const Plan& plan, const PlanResolution& resolution) const;
    int DryRun(CliEnvironment& env, const Plan& plan, const PlanResolution& resolution) const;
    int Apply(CliEnvironment& env, const Plan& plan, const PlanResolution& resolution,
              const ScanOptions& options) const;
    int Refuse(CliEnvironment& env, const Plan& plan, const PlanResolution& resolution) const;
    bool WriteReport(CliEnvironment& env, const Plan& plan, const PlanResolution& resolution,
                     const std::vector<Outcome>& outcomes) const;

    CLI::App* m_check = nullptr;
    CLI::App* m_apply = nullptr;
    TargetOptions m_target;
    ProbeOptions m_probe;
    std::string m_file;
    bool m_offline = false;
    bool m_dryRun = false;
    std::optional<std::string> m_report;
    int m_paceMs = static_cast<int>(DEFAULT_PACE.count());
    double m_waitSeconds = APPLY_WAIT.count() / 1000.0;
};

}  // namespace quorvane::cli
