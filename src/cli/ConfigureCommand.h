// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/CliCommand.h"
#include "cli/ProbeOptions.h"
#include "cli/TargetOptions.h"
#include "core/discovery/BoardTable.h"
#include "core/discovery/SendConfiguration.h"
#include "core/wire/ConfigurationCommand.h"

namespace quorvane::cli {

// quorvane-cli configure MAC [--ip A] ...: changes the given settings of one board, keeping the
// others as the board reports them, and checks with a rescan that the board took them.
class ConfigureCommand final : public CliCommand {
public:
    explicit ConfigureCommand(CLI::App& app);
    int Run(CliEnvironment& env) override;

    // How long the board is given to apply the command; the rescans go on for one scan window
    // after it.
    static constexpr Duration APPLY_WAIT{3000};
    // One rescan's window, and the pace of the rescans.
    static constexpr Duration POLL_INTERVAL{250};

private:
    // What a scan found of the board: nothing, with the exit status that ends the command.
    struct Found {
        std::optional<BoardEntry> board;
        int status = EXIT_FOUND;
    };

    bool AnySettingGiven() const;
    ConfigSettings Apply(ConfigSettings settings) const;

    // The steps of Run: the board by its MAC, of the configurable type; the command; the rescan
    // that shows whether the board took it.
    Found Find(CliEnvironment& env, const ScanOptions& options, const MacAddress& mac) const;
    SendStatus Send(CliEnvironment& env, const std::vector<ScanTarget>& targets, const BoardRecord& board,
                    const ConfigSettings& wanted) const;
    int Verify(CliEnvironment& env, const ScanOptions& options, const MacAddress& mac,
               const ConfigSettings& wanted) const;

    TargetOptions m_target;
    ProbeOptions m_probe;
    std::string m_mac;
    std::vector<std::optional<std::string>> m_given;  // one per setting field, in its order
    bool m_noVerify = false;
};

}  // namespace quorvane::cli
