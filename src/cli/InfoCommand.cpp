// SPDX-License-Identifier: MIT
#include "cli/InfoCommand.h"

#include "cli/BoardLookup.h"
#include "cli/ScanRunner.h"
#include "cli/TcpCheck.h"
#include "core/formats/BoardExport.h"

namespace quorvane::cli {

// Scans for one MAC and prints each entry the scan's table holds for it, as text or JSON,
// optionally with the result of a TCP probe. Options land in members during parsing; Run turns
// them into scan options, scans, looks up the entries, probes and prints, in that order. Several
// entries under one MAC are still printed in full, but end in a status of their own. Messages go
// to err, which leaves out to the board data.
InfoCommand::InfoCommand(CLI::App& app)
    : CliCommand(app.add_subcommand("info", "Show every setting of one board")) {
    AddMacArgument(*m_command, m_mac);
    m_target.AddTo(*m_command, TargetOptions::Boards::One);
    AddFormatOption(*m_command, m_format, {"table", "json"});
    m_command->add_flag("--probe-tcp", m_probeTcp,
                        "Try the board's TCP port and say whether it is open, refused or silent, "
                        "with the connect time");
}

int InfoCommand::Run(CliEnvironment& env) {
    const auto options = m_target.ToScanOptions(env);
    if (!options) return EXIT_USAGE;
    const MacAddress mac = *ParseMac(m_mac);
    const ScanOutcome outcome = RunScan(env, *options, m_target.verbose, nullptr, mac);
    if (outcome.result.status != 0) return EXIT_USAGE;
    const auto variants = outcome.table.Find(mac);
    if (variants.empty()) {
        env.err << "No board with MAC " << FormatMac(6, mac.data()) << " answered ("
                << outcome.result.boardsHeard << " other boards did)" << std::endl;
        return EXIT_NOT_FOUND;
    }
    std::vector<TcpProbeResult> probes;
    // Probes stays empty without the flag, so each later use of it is guarded by m_probeTcp;
    // probes[i] belongs to variants[i].
    if (m_probeTcp) probes = TcpCheck::Probe(env, variants);
    if (m_format == OutputFormat::Json) {
        // One entry is written as a bare JSON object; several go through the list writers instead.
        if (variants.size() == 1) {
            nlohmann::ordered_json device = BoardToJson(*variants.front());
            if (m_probeTcp) device["tcp"] = TcpCheck::Json(probes.front());
            env.out << device.dump(2) << '\n';
        } else if (m_probeTcp) {
            // TcpCheck::Write takes entries by value in a vector, while the lookup gave pointers,
            // hence the copy in the same order as probes.
            std::vector<BoardEntry> entries;
            for (const BoardEntry* variant : variants) entries.push_back(*variant);
            TcpCheck::Write(env.out, m_format, entries, probes);
        } else {
            WriteJson(env.out, outcome.table.Entries());
        }
    } else {
        for (std::size_t i = 0; i < variants.size(); ++i) {
            env.out << (i ? "\n" : "") << FormatInformation(*variants[i]);
            if (m_probeTcp) {
                env.out << "TCP port " << variants[i]->record.tcpPort << ": "
                        << TcpCheck::Text(probes[i]) << '\n';
            }
        }
    }
    env.out.flush();
    // Tested after printing, so the user sees the conflicting entries as well as the message.
    if (variants.size() > 1) {
        env.err << AmbiguousMacText(variants.size(), mac) << std::endl;
        return EXIT_AMBIGUOUS;
    }
    if (ReportExpectMissed(env, *options, outcome)) return EXIT_NOT_FOUND;
    return EXIT_FOUND;
}

}  // namespace quorvane::cli
