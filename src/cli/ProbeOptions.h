// SPDX-License-Identifier: MIT
#pragma once

#include <CLI/CLI.hpp>

namespace quorvane::cli {

// --no-probe and --require-probe, for every command that gives a board an address.
struct ProbeOptions {
    bool skip = false;     // --no-probe: no probe, and no line saying so
    bool require = false;  // --require-probe: a probe that cannot run ends the command
    void AddTo(CLI::App& command);
};

}  // namespace quorvane::cli
