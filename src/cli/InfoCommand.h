// SPDX-License-Identifier: MIT
#pragma once

#include "cli/BoardFormat.h"
#include "cli/CliCommand.h"
#include "cli/TargetOptions.h"

namespace quorvane::cli {

// quorvane-cli info MAC: every setting one board reports.
class InfoCommand final : public CliCommand {
public:
    explicit InfoCommand(CLI::App& app);
    int Run(CliEnvironment& env) override;

private:
    TargetOptions m_target;
    std::string m_mac;
    OutputFormat m_format = OutputFormat::Table;
    bool m_probeTcp = false;
};

}  // namespace quorvane::cli
