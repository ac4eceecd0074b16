// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "cli/CliCommand.h"
#include "cli/TargetOptions.h"
#include "core/wire/Ipv4.h"

namespace quorvane::cli {

// quorvane-cli connect MAC|IP:PORT: the board's serial line on this terminal (a raw session,
// Ctrl-] q quits), or between stdin and stdout when they are not a terminal.
class ConnectCommand final : public CliCommand {
public:
    explicit ConnectCommand(CLI::App& app);
    int Run(CliEnvironment& env) override;

private:
    // The board's serial endpoint: given, or found by a scan for its MAC; the exit status when
    // there is none.
    std::optional<Ipv4Endpoint> FindBoard(CliEnvironment& env, int& status) const;
    int Session(CliEnvironment& env, int socket, bool terminal) const;

    TargetOptions m_target;
    std::string m_board;
    bool m_hex = false;
    bool m_crlf = false;
    std::string m_idle = "1";
};

// "192.0.2.50:4001": four numbers and a port from 1 to 65535; nothing otherwise.
std::optional<Ipv4Endpoint> ParseEndpoint(const std::string& text);

}  // namespace quorvane::cli
