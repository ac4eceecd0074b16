// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "cli/CliEnvironment.h"
#include "protocol/DiscoveryScan.h"

namespace quorvane::cli {

struct ScanOutcome {
    ScanResult result;
    std::vector<EnetPacket> devices;  // received form, in arrival order
};

// Runs one discovery scan for a command: its log lines go to stderr (every level with verbose,
// else errors only: device lines are the command's own output), its progress to a terminal.
ScanOutcome RunScan(CliEnvironment& env, const ScanOptions& options, bool verbose);

}  // namespace quorvane::cli
