// SPDX-License-Identifier: MIT
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>

#include "cli/CliApp.h"
#include "cli/FirewallHint.h"
#include "cli/ServiceModule.h"
#include "cli/StandardDescriptors.h"
#include "cli/StopSignals.h"
#include "core/network/PosixArpProber.h"
#include "core/network/PosixInterfaceSource.h"
#include "core/network/PosixUdpTransport.h"

namespace {

int RunCliProgram(int argc, char** argv) {
    quorvane::cli::HoldClosedStandardDescriptors();
    quorvane::SteadyClock clock;
    quorvane::cli::CliEnvironment env{
        std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1,
        [] { return std::make_shared<quorvane::PosixUdpTransport>(); }, clock};
    // A log line of negative level ends the program here, not inside the commands.
    env.endProgram = [](int exitCode) { std::exit(exitCode); };
    env.connectionTracking = [] { return quorvane::cli::ConnectionTrackingActive(); };
    env.outIsTerminal = ::isatty(STDOUT_FILENO) == 1;
    env.listInterfaces = [] { return quorvane::PosixInterfaceSource().List(); };
    env.wallClock = [] { return std::chrono::system_clock::now(); };
    env.catchStopSignals = quorvane::cli::CatchStopSignals;
    env.probeTcp = [](const std::vector<quorvane::Ipv4Endpoint>& endpoints,
                      quorvane::Duration timeout) {
        return quorvane::ProbeTcp(endpoints, timeout);
    };
    env.outputGone = [] {
        // A pipe whose reader closed reports an error without anything being written.
        pollfd out{STDOUT_FILENO, 0, 0};
        return ::poll(&out, 1, 0) == 1 && (out.revents & (POLLERR | POLLHUP)) != 0;
    };
    env.makeProber = [&clock] { return std::make_shared<quorvane::PosixArpProber>(clock); };
    quorvane::cli::ServiceModule service;
    env.makeMetricsServer = [&service](std::string& error) {
        return service.MakeMetricsServer(error);
    };
    // The bridge's threads notify too; the module is loaded by the first notice, on this one.
    std::atomic<bool> told{false};
    env.notifyService = [&service, &told](const char* state) {
        const auto error = service.Notify(state);
        // Once: a watchdog notifies many times.
        if (!error || told.exchange(true)) return;
        std::cerr << "quorvane-cli: the service manager cannot be told: " << *error << std::endl;
    };
    env.serviceWatchdog = [&service] { return service.WatchdogInterval(); };
    return quorvane::cli::RunCli(argc, argv, env);
}

}  // namespace

int main(int argc, char** argv) {
    // RunCli names what fails inside a command; this, what fails around it.
    try {
        return RunCliProgram(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("quorvane-cli: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvane-cli: internal failure: %s\n", e.what());
    }
    return quorvane::cli::EXIT_USAGE;
}
