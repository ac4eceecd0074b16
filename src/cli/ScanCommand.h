// SPDX-License-Identifier: MIT
#pragma once

#include "cli/BoardFormat.h"
#include "cli/CliCommand.h"
#include "cli/TargetOptions.h"

namespace quorvane::cli {

// quorvane-cli scan: lists every board that answers.
class ScanCommand final : public CliCommand {
public:
    explicit ScanCommand(CLI::App& app);
    int Run(CliEnvironment& env) override;

private:
    TargetOptions m_target;
    OutputFormat m_format = OutputFormat::Table;
    bool m_probeTcp = false;
};

}  // namespace quorvane::cli
