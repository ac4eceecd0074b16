// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "cli/CliCommand.h"
#include "cli/TargetOptions.h"

namespace quorvane::cli {

// quorvane-cli watch: scans again and again and reports boards that appear, change and go, as
// JSON lines or as a live table; ends cleanly on SIGINT or SIGTERM with a summary on stderr.
class WatchCommand final : public CliCommand {
public:
    explicit WatchCommand(CLI::App& app);
    int Run(CliEnvironment& env) override;

private:
    enum class Format { Default, Jsonl, Table };

    TargetOptions m_target;
    // Kept as typed, read once the validators passed them: plain decimal, never "nan" or "010"
    // as eight.
    std::string m_interval = "5";
    std::string m_goneAfter = "3";
    std::string m_scans;  // empty: until stopped
    Format m_format = Format::Default;
};

}  // namespace quorvane::cli
