// SPDX-License-Identifier: MIT
#include "cli/CliApp.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <vector>

#include "cli/ConfigureCommand.h"
#include "cli/ConnectCommand.h"
#include "cli/InfoCommand.h"
#include "cli/PlanAllocate.h"
#include "cli/PlanCommand.h"
#include "cli/ScanCommand.h"
#include "cli/TtyCommand.h"
#include "cli/WatchCommand.h"
#include "cmdline/CommandLine.h"
#include "core/network/ErrorText.h"

namespace quorvane::cli {

// Each command adds its subcommand and options to app when it is built, so all of them are built
// before the parse. The first chosen command in the list runs, and its status is returned unless
// it throws or its output cannot be flushed.
int RunCli(int argc, const char* const* argv, CliEnvironment& env) {
    CLI::App app{"Finds and configures ZAQENET Ethernet-to-serial interface boards.",
                 PROGRAM_NAME};
    cmdline::SetUpCommandLine(app);
    app.require_subcommand(1);
    std::vector<std::unique_ptr<CliCommand>> commands;
    commands.push_back(std::make_unique<ScanCommand>(app));
    commands.push_back(std::make_unique<InfoCommand>(app));
    commands.push_back(std::make_unique<ConfigureCommand>(app));
    // Built before PlanAllocate, whose parent is looked up as the subcommand "plan" and has to
    // exist by then, but moved into the list after it.
    auto plan = std::make_unique<PlanCommand>(app);
    // Ahead of plan: choosing plan allocate marks plan chosen too.
    commands.push_back(std::make_unique<PlanAllocate>(*app.get_subcommand("plan")));
    commands.push_back(std::move(plan));
    commands.push_back(std::make_unique<WatchCommand>(app));
    commands.push_back(std::make_unique<TtyCommand>(app));
    commands.push_back(std::make_unique<ConnectCommand>(app));

    // Leaves out the program name; with argc 0 the range is empty instead of starting past its
    // end.
    const std::vector<std::string> typed(argv + (argc > 0 ? 1 : 0), argv + argc);
    try {
        // CLI11 takes a vector of arguments last first, so "scan --verbose" is passed as
        // "--verbose", "scan". The typed order is kept for the error text.
        std::vector<std::string> reversed = cmdline::EmptyValuesApart(app, typed);
        std::reverse(reversed.begin(), reversed.end());
        app.parse(std::move(reversed));
    } catch (const CLI::Success& e) {
        // CLI11 throws a request for help as Success, which is itself a ParseError, so this
        // handler has to stand ahead of the next one.
        return app.exit(e, env.out, env.err);
    } catch (const CLI::ParseError& e) {
        ProgramError(env) << cmdline::ParseErrorText(app, e, typed) << '\n'
                          << cmdline::HelpHint(app) << std::endl;
        return EXIT_USAGE;
    }
    for (const auto& command : commands) {
        if (!command->WasChosen()) continue;
        int status = EXIT_USAGE;
        // A command that sends says itself what it sent when it fails after that; this names
        // any failure that gets past it.
        const auto failed = [&env, &command](const std::string& what) {
            ProgramError(env) << what
                              << (command->SentAnything() ? "; configuration commands were sent"
                                                          : "; nothing sent")
                              << std::endl;
            // Keeps the rule that status 2 means nothing was sent.
            return command->SentAnything() ? EXIT_SENT_UNFINISHED : EXIT_USAGE;
        };
        try {
            status = command->Run(env);
        } catch (const std::bad_alloc&) {
            // bad_alloc is also a std::exception, so it has to be caught first to get its own
            // text.
            return failed("out of memory");
        } catch (const std::exception& e) {
            return failed(std::string("internal failure: ") + e.what());
        }
        // A script saving the output on a full disk must not read success.
        if (!env.out.flush()) {
            // Read before anything is written to err, which could change errno. It can be 0 when
            // the stream failed without a system error, and a general text is used then.
            const int error = errno;
            ProgramError(env) << "write error: "
                              << (error != 0 ? GetErrorText(error)
                                             : std::string("the output could not be written"))
                              << (command->SentAnything() ? "; configuration commands were sent"
                                                          : "")
                              << std::endl;
            return command->SentAnything() ? EXIT_SENT_UNFINISHED : EXIT_USAGE;
        }
        return status;
    }
    // Not reached after a good parse, because require_subcommand(1) turns a missing command into a
    // parse error.
    return EXIT_USAGE;
}

}  // namespace quorvane::cli
