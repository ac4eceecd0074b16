// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "cli/CliCommand.h"
#include "cli/TargetOptions.h"
#include "core/wire/Ipv4.h"

namespace quorvane::cli {

// quorvane-cli tty MAC --link PATH: a pseudo-terminal bridged to the board's TCP port, that
// outlives the connection and follows the board to a new address.
class TtyCommand final : public CliCommand {
public:
    explicit TtyCommand(CLI::App& app);
    int Run(CliEnvironment& env) override;

private:
    TargetOptions m_target;
    std::string m_mac;
    std::string m_link;
    std::string m_mode = "0660";
    std::optional<std::string> m_group;
    std::string m_whileDown = "hold";
    bool m_onOpen = false;
    bool m_followBaud = false;
    std::optional<std::string> m_metrics;
};

}  // namespace quorvane::cli
