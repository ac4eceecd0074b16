// SPDX-License-Identifier: MIT
#include "cli/InfoCommand.h"

#include "cli/BoardLookup.h"
#include "cli/ScanRunner.h"
#include "protocol/DeviceJson.h"

namespace quorvane::cli {

InfoCommand::InfoCommand(CLI::App& app)
    : CliCommand(app.add_subcommand("info", "Show every setting of one board")) {
    AddMacArgument(*m_command, m_mac);
    m_target.AddTo(*m_command);
    AddFormatOption(*m_command, m_format, {"table", "json"});
}

int InfoCommand::Run(CliEnvironment& env) {
    const ScanOutcome outcome = RunScan(env, m_target.ToScanOptions(), m_target.verbose);
    if (outcome.result.status != 0) return EXIT_USAGE;
    const auto board = FindBoard(outcome.devices, *ParseMac(m_mac));
    if (!board) {
        env.err << "No board with MAC " << FormatMac(6, ParseMac(m_mac)->data()) << " answered ("
                << outcome.devices.size() << " other boards did)" << std::endl;
        return EXIT_NOT_FOUND;
    }
    if (m_format == OutputFormat::Json) {
        env.out << DeviceToJson(*board).dump(2) << '\n' << std::flush;
    } else {
        env.out << FormatInformation(*board) << std::flush;
    }
    return EXIT_FOUND;
}

}  // namespace quorvane::cli
