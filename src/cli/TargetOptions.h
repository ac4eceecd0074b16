// SPDX-License-Identifier: MIT
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliEnvironment.h"
#include "core/discovery/DiscoveryScan.h"

namespace quorvane::cli {

// --interface, --broadcast, --retries, --expect, --quiet, --timeout and -v, shared by every
// command that scans.
struct TargetOptions {
    std::vector<std::string> interfaces;
    std::vector<std::string> broadcasts;
    std::string timeout = "5";
    std::string retries = "0";
    std::string expect;
    std::string quiet;
    bool verbose = false;

    // A command about one board (info, configure) counts that board alone, so --expect 1 is
    // the only count it can ever meet.
    enum class Boards { Many, One };
    void AddTo(CLI::App& command, Boards boards = Boards::Many);
    // The scan the options ask for, its targets planned against the computer's interfaces; on
    // a choice that cannot be honoured (an unknown or down interface, no interface that can
    // broadcast) the message is on stderr and nothing is returned. Valid once CLI11 has checked
    // the options.
    std::optional<ScanOptions> ToScanOptions(CliEnvironment& env) const;
};

// The required MAC argument of a command about one board.
void AddMacArgument(CLI::App& command, std::string& mac);

}  // namespace quorvane::cli
