// SPDX-License-Identifier: MIT
#pragma once

#include "cli/CliEnvironment.h"

namespace quorvane::cli {

// Parses the command line and runs the chosen command; returns the exit status.
int RunCli(int argc, const char* const* argv, CliEnvironment& env);

}  // namespace quorvane::cli
