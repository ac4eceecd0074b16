// SPDX-License-Identifier: MIT
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "protocol/DiscoveryScan.h"

namespace quorvane::cli {

// --broadcast, --timeout and -v, shared by every command that scans.
struct TargetOptions {
    std::string broadcast = "255.255.255.255";
    double timeoutSeconds = 5.0;
    bool verbose = false;

    void AddTo(CLI::App& command);
    // Valid once CLI11 has checked the options.
    ScanOptions ToScanOptions() const;
};

// The required MAC argument of a command about one board.
void AddMacArgument(CLI::App& command, std::string& mac);

// CLI11 validators that name what is wrong; the option's name comes first in CLI11's message.
CLI::Validator Ipv4Validator();
CLI::Validator MacValidator();

}  // namespace quorvane::cli
