// SPDX-License-Identifier: MIT
#include "cli/InfoCommand.h"

#include "cli/BoardLookup.h"
#include "cli/ScanRunner.h"
#include "core/formats/BoardExport.h"

namespace quorvane::cli {

InfoCommand::InfoCommand(CLI::App& app)
    : CliCommand(app.add_subcommand("info", "Show every setting of one board")) {
    AddMacArgument(*m_command, m_mac);
    m_target.AddTo(*m_command, TargetOptions::Boards::One);
    AddFormatOption(*m_command, m_format, {"table", "json"});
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
    if (m_format == OutputFormat::Json) {
        if (variants.size() == 1) {
            env.out << BoardToJson(*variants.front()).dump(2) << '\n';
        } else {
            WriteJson(env.out, outcome.table.Entries());
        }
    } else {
        for (std::size_t i = 0; i < variants.size(); ++i) {
            env.out << (i ? "\n" : "") << FormatInformation(*variants[i]);
        }
    }
    env.out.flush();
    if (variants.size() > 1) {
        env.err << AmbiguousMacText(variants.size(), mac) << std::endl;
        return EXIT_AMBIGUOUS;
    }
    if (ReportExpectMissed(env, *options, outcome)) return EXIT_NOT_FOUND;
    return EXIT_FOUND;
}

}  // namespace quorvane::cli
