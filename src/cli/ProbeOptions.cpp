// SPDX-License-Identifier: MIT
#include "cli/ProbeOptions.h"

namespace quorvane::cli {

// Binds the two flags to skip and require, and makes the parser refuse a command line with both,
// as they contradict each other.
void ProbeOptions::AddTo(CLI::App& command) {
    auto* noProbe = command.add_flag(
        "--no-probe", skip, "Do not ask the network (ARP) whether an address to be given is held");
    command
        .add_flag("--require-probe", require,
                  "Stop, sending nothing, when the address probe cannot run (no CAP_NET_RAW)")
        ->excludes(noProbe);
}

}  // namespace quorvane::cli
