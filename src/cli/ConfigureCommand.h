// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/CliCommand.h"
#include "cli/ProbeOptions.h"
#include "cli/ScanRunner.h"
#include "cli/SettingFields.h"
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
    // The pace of the rescans, and the least a rescan listens.
    static constexpr Duration POLL_INTERVAL{250};

private:
    // What a scan found of the board: nothing, with the exit status that ends the command.
    struct Found {
        std::optional<BoardEntry> board;
        int status = EXIT_FOUND;
    };

    // What the rescans found: the board with what was sent, with other settings, silent, two
    // boards with its MAC; or the rescans ended by a signal or a failure.
    struct Polled {
        enum class Kind { Confirmed, Differs, Silent, Ambiguous, Interrupted, ScanFailed };
        Kind kind = Kind::Silent;
        std::optional<BoardRecord> seen;
        std::vector<SettingDifference> missing;  // Differs
        std::vector<BoardEntry> variants;        // Ambiguous

        static Polled Just(Kind kind) {
            Polled polled;
            polled.kind = kind;
            return polled;
        }
    };

    bool AnySettingGiven() const;
    ConfigSettings Apply(ConfigSettings settings) const;

    // The steps of Run: the board by its MAC, of the configurable type; the command; the rescans
    // that show whether the board took it, and what they found told.
    Found Find(CliEnvironment& env, const ScanOptions& options, const MacAddress& mac) const;
    SendStatus Send(CliEnvironment& env, const std::vector<ScanTarget>& targets,
                    const BoardRecord& board,
                    const ConfigSettings& wanted) const;
    Polled Poll(CliEnvironment& env, const ScanOptions& options, const MacAddress& mac,
                const ConfigSettings& wanted, ScanStopper& stopper) const;
    int ReportPoll(CliEnvironment& env, const MacAddress& mac, const ConfigSettings& wanted,
                   const Polled& polled) const;
    static std::string AlreadySentText(const MacAddress& mac);

    TargetOptions m_target;
    ProbeOptions m_probe;
    std::string m_mac;
    std::vector<std::optional<std::string>> m_given;  // one per setting field, in its order
    bool m_noVerify = false;
};

}  // namespace quorvane::cli
