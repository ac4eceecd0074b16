// SPDX-License-Identifier: MIT
#pragma once

#include <CLI/CLI.hpp>

#include "cli/CliEnvironment.h"

namespace quorvane::cli {

// One subcommand: it declares its options on construction and runs once they are parsed.
class CliCommand {
public:
    explicit CliCommand(CLI::App* command) : m_command(command) {}
    virtual ~CliCommand() = default;
    bool WasChosen() const { return m_command->parsed(); }
    virtual int Run(CliEnvironment& env) = 0;

protected:
    CLI::App* m_command;
};

}  // namespace quorvane::cli
