// SPDX-License-Identifier: MIT
#include "cli/ScanCommand.h"

#include "cli/FirewallHint.h"
#include "cli/ScanRunner.h"
#include "cli/TcpCheck.h"

namespace quorvane::cli {

// Registers the scan subcommand and turns one scan into a listing and an exit code. Run builds the
// options, lets RunScan collect the boards and writes them to env.out, while messages go to
// env.err so that a script can parse the output. An empty result and too few boards both end in
// EXIT_NOT_FOUND, a failed scan in EXIT_USAGE.
ScanCommand::ScanCommand(CLI::App& app)
    : CliCommand(app.add_subcommand("scan", "Find the boards on the network and list them")) {
    m_target.AddTo(*m_command);
    AddFormatOption(*m_command, m_format, {"table", "json", "csv"});
    m_command->add_flag("--probe-tcp", m_probeTcp,
                        "Try each board's TCP port and add whether it is open, refused or "
                        "silent, with the connect time");
}

int ScanCommand::Run(CliEnvironment& env) {
    const auto options = m_target.ToScanOptions(env);
    if (!options) return EXIT_USAGE;
    const ScanOutcome outcome = RunScan(env, *options, m_target.verbose);
    if (outcome.result.status != 0) return EXIT_USAGE;
    const auto& boards = outcome.table.Entries();
    // A script reads an empty document, not nothing; a person reads only the message.
    if (!boards.empty() || m_format != OutputFormat::Table) {
        if (m_probeTcp) {
            std::vector<const BoardEntry*> probed;
            for (const BoardEntry& board : boards) probed.push_back(&board);
            TcpCheck::Write(env.out, m_format, boards, TcpCheck::Probe(env, probed));
        } else {
            WriteBoards(env.out, m_format, boards);
        }
        // Flushed first, so that on a shared terminal the messages below follow the listing.
        env.out.flush();
    }
    if (boards.empty()) {
        env.err << "No devices found" << std::endl;
        if (env.connectionTracking && env.connectionTracking()) {
            env.err << FIREWALL_HINT << std::endl;
        }
        // Called for its message alone: the exit code is the same either way.
        ReportExpectMissed(env, *options, outcome);
        return EXIT_NOT_FOUND;
    }
    if (ReportExpectMissed(env, *options, outcome)) return EXIT_NOT_FOUND;
    return EXIT_FOUND;
}

}  // namespace quorvane::cli
