// SPDX-License-Identifier: MIT
#include "cli/CliApp.h"

#include <memory>
#include <vector>

#include "cli/ConfigureCommand.h"
#include "cli/InfoCommand.h"
#include "cli/ScanCommand.h"

namespace quorvane::cli {

int RunCli(int argc, const char* const* argv, CliEnvironment& env) {
    CLI::App app{"Finds and configures ZAQENET Ethernet-to-serial interface boards.",
                 "quorvane-cli"};
    app.require_subcommand(1);
    std::vector<std::unique_ptr<CliCommand>> commands;
    commands.push_back(std::make_unique<ScanCommand>(app));
    commands.push_back(std::make_unique<InfoCommand>(app));
    commands.push_back(std::make_unique<ConfigureCommand>(app));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int status = app.exit(e, env.out, env.err);
        return status == 0 ? 0 : EXIT_USAGE;
    }
    for (const auto& command : commands) {
        if (command->WasChosen()) return command->Run(env);
    }
    return EXIT_USAGE;
}

}  // namespace quorvane::cli
