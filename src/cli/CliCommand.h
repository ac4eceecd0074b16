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
    // Whether the last Run sent a configuration command: an ending after it (a failed write of
    // the output, say) then cannot say "nothing sent".
    bool SentAnything() const { return m_sentAnything; }

protected:
    CLI::App* m_command;
    bool m_sentAnything = false;
};

}  // namespace quorvane::cli
