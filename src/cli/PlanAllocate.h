// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/CliCommand.h"
#include "cli/ProbeOptions.h"
#include "cli/TargetOptions.h"
#include "core/discovery/BoardTable.h"

namespace quorvane::cli {

// quorvane-cli plan allocate --range FIRST-LAST: a plan that gives each board found (by a scan,
// or in a scan's CSV) the next free address of the range, for plan check and plan apply.
class PlanAllocate final : public CliCommand {
public:
    // plan is the plan command, whose subcommand this is.
    explicit PlanAllocate(CLI::App& plan);
    int Run(CliEnvironment& env) override;

private:
    // The boards to give addresses to, or nothing (the reason on stderr) with the exit status.
    std::optional<std::vector<BoardEntry>> Boards(CliEnvironment& env, int& status,
                                                  std::vector<BoardEntry>& all,
                                                  std::vector<ScanTarget>& targets) const;

    TargetOptions m_target;
    ProbeOptions m_probe;
    std::string m_range;
    std::optional<std::string> m_from;
    std::optional<std::string> m_onlyAddress;
    std::string m_order = "mac";
    std::optional<std::string> m_mask;
    std::optional<std::string> m_gateway;
    std::optional<std::string> m_output;
};

// The boards of a scan's CSV (quorvane-cli scan --format csv), their interfaces by name matched
// against the computer's; nothing, with why in error, when it is not one.
std::optional<std::vector<BoardEntry>> BoardsFromScanCsv(
    const std::string& text, const std::vector<NetworkInterface>& computer, std::string& error);

}  // namespace quorvane::cli
