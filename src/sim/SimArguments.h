// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/SimConfig.h"

namespace quorvane::sim {

// What the parser needs of the process around it.
struct SimEnvironment {
    bool inLab = false;             // QUORVANE_IN_LAB=1: a private network namespace
    std::uint64_t defaultSeed = 0;  // used when --seed is not given
};

struct SimArgumentsResult {
    std::optional<SimConfig> config;  // set when the simulator is to run
    int exitCode = 0;                 // otherwise: 0 after --help or --version, 2 after a bad argument
    std::string message;              // the help or version text, or the error naming the argument
};

// Parses the command line (without the program name). Every value is checked here, so that a
// bad one ends the program before any socket exists. Binding anything but a loopback address is
// refused outside a private network unless --any-address-ok is given: a simulator there would
// answer real scans.
SimArgumentsResult ParseSimArguments(const std::vector<std::string>& args,
                                     const SimEnvironment& environment);

}  // namespace quorvane::sim
