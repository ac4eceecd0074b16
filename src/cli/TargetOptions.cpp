// SPDX-License-Identifier: MIT
#include "cli/TargetOptions.h"

#include "cli/OptionValidators.h"
#include "core/discovery/ScanTarget.h"
#include "core/wire/DecimalNumber.h"
#include "core/wire/Ipv4.h"

namespace quorvane::cli {

// Declares the options that say where a scan sends and how long it listens, then turns their texts
// into ScanOptions. CLI11 fills the string members while parsing and runs the validators attached
// here; ToScanOptions must come after that, as it uses parse results without testing them. Targets
// are planned from the computer's interfaces when these can be read, and otherwise from the given
// addresses alone.
void AddMacArgument(CLI::App& command, std::string& mac) {
    command.add_option("MAC", mac, "The board's MAC address, e.g. 00-0A-1B-2C-3D-4E")
        ->required()
        ->check(MacValidator());
}

void TargetOptions::AddTo(CLI::App& command, Boards boards) {
    // TakeAll gathers the values of a repeated option, while allow_extra_args(false) lets each
    // occurrence take just one: in "--interface eth0 00-0A-1B-2C-3D-4E" the MAC stays free for the
    // positional argument.
    command
        .add_option("--interface", interfaces,
                    "Send only through this network interface (repeatable; default: every "
                    "interface that is up and can broadcast)")
        ->type_name("NAME")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false);
    command
        .add_option("--broadcast", broadcasts,
                    "Address to send the discovery request to, instead of the limited "
                    "broadcast 255.255.255.255 through each interface: a directed broadcast "
                    "such as 192.168.1.255, or one board (repeatable)")
        ->type_name("ADDR")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false)
        ->check(BroadcastValidator());
    command.add_option("--timeout", timeout, "Seconds to listen for replies (default 5)")
        ->type_name("SECONDS")
        ->check(SecondsValidator());
    command
        .add_option("--retries", retries,
                    "Send the request this many more times, spread over the first half of "
                    "the time-out (default 0)")
        ->type_name("N")
        ->check(DecimalValidator(0, 100));
    // Both branches bind the same members, so ToScanOptions need not know which was taken; only
    // the help and the range of --expect differ.
    if (boards == Boards::One) {
        command
            .add_option("--expect", expect,
                        "With 1: stop as soon as the board has answered, without listening "
                        "for a second board with its MAC")
            ->type_name("N")
            ->check(ExpectOneValidator());
        command
            .add_option("--quiet", quiet,
                        "Stop once this many seconds pass after the board answered")
            ->type_name("SECONDS")
            ->check(SecondsValidator());
    } else {
        command
            .add_option("--expect", expect,
                        "Stop as soon as this many boards have answered; fewer by the "
                        "time-out is exit status 1")
            ->type_name("N")
            ->check(DecimalValidator(1, 1'000'000));
        command
            .add_option("--quiet", quiet,
                        "Stop once this many seconds pass without a new board, after the first")
            ->type_name("SECONDS")
            ->check(SecondsValidator());
    }
    command.add_flag("-v,--verbose", verbose, "Print the log lines of every level on stderr");
}

// Gives the scan's options, or nothing once the reason has been written to the error stream, so a
// caller has only to stop.
std::optional<ScanOptions> TargetOptions::ToScanOptions(CliEnvironment& env) const {
    TargetChoice choice;
    choice.interfaces = interfaces;
    // BroadcastValidator has passed each address during parsing, which is what allows the
    // dereference.
    for (const auto& address : broadcasts) choice.addresses.push_back(*ParseIpv4(address));

    ScanOptions options;
    // Stays empty both when env has no listInterfaces and when that call yields nothing; the two
    // cases are then handled alike. An empty list that was read is different: it goes through
    // PlanTargets.
    std::optional<std::vector<NetworkInterface>> computer;
    if (env.listInterfaces) computer = env.listInterfaces();
    if (computer) {
        options.interfaces = *computer;
        const TargetPlan plan = PlanTargets(choice, *computer);
        if (!plan.error.empty()) {
            ProgramError(env) << "--interface: " << plan.error << std::endl;
            return std::nullopt;
        }
        // The plan can be free of errors and still have nowhere to send, which would leave a scan
        // that waits for replies to no request.
        if (plan.targets.empty()) {
            env.err << NO_BROADCAST_INTERFACE_TEXT << std::endl;
            return std::nullopt;
        }
        options.targets = plan.targets;
    } else if (!interfaces.empty()) {
        // A named interface cannot be looked up without the list, so this is an error even if
        // --broadcast was given too, instead of a scan that ignores the name.
        ProgramError(env) << "--interface: the computer's interfaces cannot be read"
                << std::endl;
        return std::nullopt;
    } else if (!choice.addresses.empty()) {
        // Without the interface list the system routes every request, as it does for one.
        options.targets = PlanTargets(choice, {}).targets;
    }
    options.window = SecondsOf(timeout);
    // Parsed whether or not the option was given, so the member's default must be a number too.
    // The limit of 100 matches the validator's and must change with it.
    options.retries = static_cast<int>(*ParseDecimal(retries, 100));
    // Empty text means the option was not given, and options.expect keeps its default. The limit
    // covers both forms of --expect, as the one for a single board accepts only 1.
    if (!expect.empty()) options.expect = *ParseDecimal(expect, 1'000'000);
    if (!quiet.empty()) options.quiet = SecondsOf(quiet);
    return options;
}

}  // namespace quorvane::cli
