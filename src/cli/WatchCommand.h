// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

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
    double m_intervalSeconds = 5.0;
    std::size_t m_goneAfter = 3;
    std::size_t m_scans = 0;  // 0: until stopped
    Format m_format = Format::Default;
};

}  // namespace quorvane::cli
