// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/MetricsEndpoint.h"
#include "core/network/AddressProber.h"
#include "core/network/Clock.h"
#include "core/network/NetworkInterface.h"
#include "core/network/UdpTransport.h"
#include "core/serial/TcpProbe.h"

namespace quorvane::cli {

// What a command reaches of the outside world; tests give it string streams, a fake transport
// and a fake clock.
struct CliEnvironment {
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false;  // progress is shown only on a terminal
    std::function<std::shared_ptr<UdpTransport>()> makeTransport;
    Clock& clock;
    // Ends the process with exitCode; main installs std::exit. Called only after a log line of
    // negative level; a test may leave it empty or record the request.
    std::function<void(int exitCode)> endProgram = {};
    // Whether connection tracking is on, which makes a silent scan worth a firewall hint.
    std::function<bool()> connectionTracking = {};
    bool outIsTerminal = false;  // watch draws a live table only on a terminal
    // This computer's interfaces: a scan's requests leave through them, and a plan never hands
    // a board one of their addresses. Unset or nothing when the list cannot be read (a default
    // scan is then routed by the system).
    std::function<std::optional<std::vector<NetworkInterface>>()> listInterfaces = {};
    // The time of day events are stamped with.
    std::function<std::chrono::system_clock::time_point()> wallClock = {};
    // Calls stop, from another thread, when SIGINT or SIGTERM arrives while the returned guard
    // lives; main installs it, a test may call stop itself.
    std::function<std::shared_ptr<void>(std::function<void()> stop)> catchStopSignals = {};
    // Tries boards' TCP ports (--probe-tcp); main installs ProbeTcp. Unset, nothing is tried and
    // every port reads as no answer, so that a test or fuzz target never connects anywhere.
    std::function<std::vector<TcpProbeResult>(const std::vector<Ipv4Endpoint>&, Duration)>
        probeTcp = {};
    // Whether the reader of out has gone (the other end of a pipe closed); unset: never.
    std::function<bool()> outputGone = {};
    // The ARP probe of the addresses a command would give; unset: no probe (as --no-probe).
    std::function<std::shared_ptr<AddressProber>()> makeProber = {};
    // Tells the service manager of a state change ("READY=1", "STOPPING=1"); main installs
    // sd_notify, which does nothing outside a notify service.
    std::function<void(const char* state)> notifyService = {};
    // The service manager's watchdog interval, 0 when it has none; unset: none.
    std::function<std::chrono::microseconds()> serviceWatchdog = {};
    // A server of /metrics (the exporter's, the tty bridge's --metrics): main loads it from the
    // service module; null, with the reason in error, when there is none to be had.
    std::function<std::unique_ptr<MetricsEndpoint>(std::string& error)> makeMetricsServer = {};
};

// Exit statuses shared by the commands.
enum ExitStatus : int {
    EXIT_FOUND = 0,
    EXIT_NOT_FOUND = 1,
    EXIT_USAGE = 2,
    EXIT_WRONG_TYPE = 3,
    EXIT_NOT_CONFIRMED = 4,
    EXIT_AMBIGUOUS = 5,  // several boards answered with the MAC asked for
    // Something was sent, then the command ended before it could tell how it went (a signal, a
    // verifying scan that failed, a resource limit, an internal failure). What was sent, and to
    // which boards, is on stderr; a report asked for is written. 2 always means nothing was sent.
    EXIT_SENT_UNFINISHED = 6,
    EXIT_INTERRUPTED = 130,  // SIGINT before anything was sent, as a shell reports it
};

// The program's name, at the start of each of its own error lines.
inline constexpr const char* PROGRAM_NAME = "quorvane-cli";

// env.err with "quorvane-cli: " written: the start of one of the program's own error lines.
inline std::ostream& ProgramError(CliEnvironment& env) { return env.err << PROGRAM_NAME << ": "; }

}  // namespace quorvane::cli
