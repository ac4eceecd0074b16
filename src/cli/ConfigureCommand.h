// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "cli/CliCommand.h"
#include "cli/TargetOptions.h"
#include "protocol/ConfigurationCommand.h"

namespace quorvane::cli {

// quorvane-cli configure MAC [--ip A] ...: changes the given settings of one board, keeping the
// others as the board reports them, and checks with a rescan that the board took them.
class ConfigureCommand final : public CliCommand {
public:
    explicit ConfigureCommand(CLI::App& app);
    int Run(CliEnvironment& env) override;

    // How long the board is given to apply the command before the rescan.
    static constexpr Duration APPLY_WAIT{3000};

private:
    bool AnySettingGiven() const;
    ConfigSettings Apply(ConfigSettings settings) const;

    TargetOptions m_target;
    std::string m_mac;
    std::optional<std::string> m_ip, m_mask, m_gateway, m_dhcp, m_name, m_baud;
    std::optional<int> m_port;
    bool m_noVerify = false;
};

}  // namespace quorvane::cli
