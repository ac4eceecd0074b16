// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>

#include "cli/CliCommand.h"
#include "cli/TargetOptions.h"

namespace quorvane::cli {

// quorvane-cli exporter: scans every interval and serves what the last complete scan found as
// Prometheus metrics over HTTP; a board silent for gone-after scans is down, and forgotten once
// down for forget-after. Every option is checked, the plan read and the port bound before the
// first request leaves. Ends cleanly on SIGINT or SIGTERM.
class ExporterCommand final : public CliCommand {
public:
    explicit ExporterCommand(CLI::App& app);
    int Run(CliEnvironment& env) override;

    static constexpr const char* DEFAULT_LISTEN = "127.0.0.1:9817";

private:
    TargetOptions m_target;
    std::string m_listen = DEFAULT_LISTEN;
    std::string m_interval = "30";
    std::size_t m_goneAfter = 3;
    std::string m_forgetAfter = "24h";
    std::string m_plan;
    bool m_probeTcp = false;
};

// A span of time as seconds ("90", "2.5") or with a unit: s, m, h or d ("24h"); more than 0.
std::optional<Duration> ParseSpan(const std::string& text);

}  // namespace quorvane::cli
