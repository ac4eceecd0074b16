// SPDX-License-Identifier: MIT
#include "cli/TtyCommand.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sstream>
#include <vector>

#include "cli/BaudFollower.h"
#include "cli/ListenAddress.h"
#include "cli/MetricsEndpoint.h"
#include "cli/ScanRunner.h"
#include "cli/ServiceNotifier.h"
#include "cli/TtyLink.h"
#include "core/discovery/BoardTable.h"
#include "core/metrics/BridgeMetrics.h"
#include "core/network/ErrorText.h"
#include "core/serial/SerialBridge.h"

namespace quorvane::cli {

namespace {

constexpr const char* DEFAULT_GROUP = "dialout";

// Where the board is now, by a scan for its MAC; nothing when it did not answer, or when
// several boards answer with it (no guess between them).
std::optional<Ipv4Endpoint> Rediscover(CliEnvironment& env, ScanOptions options,
                                       const MacAddress& mac, ScanStopper& stopper) {
    // The options came by value, so this overrides the count for this scan and leaves the caller's
    // copy as it was.
    options.expect = 1;
    // The scan's own lines would interleave with the bridge's; its answer is what counts.
    std::ostringstream out;
    std::ostringstream scanLog;
    CliEnvironment quiet{out, scanLog, false, env.makeTransport, env.clock};
    // The interface list is not among the values given at construction, so it is carried over
    // separately; the planned targets and this scan then see the same source of interfaces.
    quiet.listInterfaces = env.listInterfaces;
    const ScanOutcome outcome = RunScan(quiet, options, false, &stopper, mac);
    const auto variants = outcome.table.Find(mac);
    // Only the table decides: a scan that failed or was stopped before the board was heard ends
    // here too, just like one the board did not answer.
    if (variants.size() != 1) return std::nullopt;
    const BoardRecord& record = variants.front()->record;
    // A board still waiting for a DHCP lease reports 0.0.0.0: a connect there would reach this
    // computer, not the board.
    if (record.ipAddress == 0 || record.tcpPort == 0) return std::nullopt;
    return Ipv4Endpoint{record.ipAddress, record.tcpPort};
}

// Whether chown may give a file this group: as root, or as one of its members.
bool MayGiveGroup(gid_t group) {
    // The effective group is tested by itself because POSIX leaves open whether getgroups lists
    // it.
    if (::geteuid() == 0 || ::getegid() == group) return true;
    // A size of 0 asks only for the number of groups. If that fails, the list stays empty and the
    // answer is false.
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
    // A different count means the list changed between the two calls or could not be read; the
    // answer is then no.
    if (::getgroups(count, groups.data()) != count) return false;
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

std::string EndpointText(Ipv4Endpoint endpoint) {
    return AddressToText(endpoint.address) + ":" + std::to_string(endpoint.port);
}

}  // namespace

TtyCommand::TtyCommand(CLI::App& app)
    : CliCommand(app.add_subcommand(
          "tty", "Make a serial port of a board's TCP port: a pty that outlives the connection")) {
    AddMacArgument(*m_command, m_mac);
    m_command->add_option("--link", m_link, "Make PATH a symbolic link to the pty")
        ->type_name("PATH")
        ->required();
    m_command->add_option("--mode", m_mode, "The pty's permissions, in octal (default 0660)")
        ->type_name("MODE")
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                // Run parses the mode again with the same function and dereferences the result
                // untested, which holds because this check has already accepted the text.
                if (ParseMode(value)) return {};
                return "'" + value + "' is not a mode in octal from 0 to 0777, e.g. 0660";
            },
            "MODE"));
    m_command
        ->add_option("--group", m_group,
                     "The pty's group (default dialout, when the system has that group)")
        ->type_name("NAME");
    m_command
        ->add_option("--while-down", m_whileDown,
                     "What becomes of bytes written while the board is away: hold (keep up to "
                     "64 KiB and send them on reconnect; default) or drop")
        ->type_name("POLICY")
        ->check(CLI::IsMember({"hold", "drop"}));
    m_command->add_flag("--on-open", m_onOpen,
                        "Connect only while an application holds the tty open, for boards that "
                        "take one client at a time");
    m_command->add_flag("--follow-baud", m_followBaud,
                        "When the application sets a baud rate other than the board's, send the "
                        "board one configuration command with it (every other setting kept, "
                        "verified) and reconnect");
    m_command
        ->add_option("--metrics", m_metrics,
                     "Serve the bridge's counters at http://ADDR:PORT/metrics (Prometheus)")
        ->type_name("ADDR:PORT")
        ->check(ListenAddressValidator());
    // The command is about a single board, so the shared options are added in their one-board
    // form.
    m_target.AddTo(*m_command, TargetOptions::Boards::One);
}

// Works in stages, each of which can end the command: check the link's place, group, options and
// metrics port; scan once for the MAC; make the pty and its link; then run the bridge until it
// stops. The order matters, as a mistake on the command line is reported before the network is
// touched, and the link appears only when there is a pty and a known board behind it. Locals are
// destroyed in reverse order, so whatever the bridge's hooks refer to must be declared before the
// bridge.
int TtyCommand::Run(CliEnvironment& env) {
    // Every check before anything is sent.
    std::string why;
    // An early answer for the user, not a reservation: the folder may change before link.Make
    // runs, which reports its own failure.
    if (!LinkPlaceUsable(m_link, why)) {
        env.err << "quorvane-cli: --link " << m_link << ": " << why << std::endl;
        return EXIT_USAGE;
    }
    // chown reads a group of -1 as "leave it alone"; this value stays when no group was named and
    // the system has no default one.
    gid_t group = static_cast<gid_t>(-1);
    if (m_group) {
        const ::group* found = ::getgrnam(m_group->c_str());
        if (!found) {
            env.err << "quorvane-cli: --group " << *m_group << ": no such group" << std::endl;
            return EXIT_USAGE;
        }
        // getgrnam returns storage that a later call may overwrite, so the number is copied out at
        // once.
        group = found->gr_gid;
        if (!MayGiveGroup(group)) {
            env.err << "quorvane-cli: --group " << *m_group
                    << ": not a group of this user, so the pty cannot be given it" << std::endl;
            return EXIT_USAGE;
        }
    } else if (const ::group* dialout = ::getgrnam(DEFAULT_GROUP)) {
        group = dialout->gr_gid;
    }
    const auto options = m_target.ToScanOptions(env);
    if (!options) return EXIT_USAGE;
    // Dereferenced without a test, so the argument must already have been accepted when the
    // command line was parsed.
    const MacAddress mac = *ParseMac(m_mac);
    const std::string macText = FormatMac(6, mac.data());
    // The counters outlive the server that reads them; its port is taken before anything is sent.
    BridgeCounters counters;
    std::unique_ptr<MetricsEndpoint> metrics;
    if (m_metrics) {
        // This text is what the user reads when the environment has no server factory; a factory
        // that fails can replace it with its own reason.
        std::string why = "no server of /metrics in this program";
        metrics = env.makeMetricsServer ? env.makeMetricsServer(why) : nullptr;
        if (!metrics) {
            env.err << "quorvane-cli: --metrics " << *m_metrics << ": " << why << std::endl;
            return EXIT_USAGE;
        }
        if (const auto error = metrics->Bind(*ParseListenAddress(*m_metrics))) {
            env.err << "quorvane-cli: --metrics " << *m_metrics << ": " << *error << std::endl;
            return EXIT_USAGE;
        }
        // The MAC text is copied into the callback, but the counters are taken by reference, so
        // each scrape shows their current values.
        metrics->RenderEachScrape(
            [&counters, macText] { return RenderBridgeMetrics(macText, counters); });
    }

    // No stopper is passed: stop signals are routed to the bridge, which does not exist yet.
    const ScanOutcome outcome = RunScan(env, *options, m_target.verbose, nullptr, mac);
    if (outcome.result.status != 0) return EXIT_USAGE;
    const auto variants = outcome.table.Find(mac);
    if (variants.empty()) {
        env.err << "No board with MAC " << macText << " answered (" << outcome.result.boardsHeard
                << " other boards did)" << std::endl;
        return EXIT_NOT_FOUND;
    }
    if (variants.size() > 1) {
        env.err << AmbiguousMacText(variants.size(), mac)
                << "; no tty was made: the boards' protocol cannot tell them apart" << std::endl;
        return EXIT_AMBIGUOUS;
    }
    const BoardRecord& record = variants.front()->record;
    const Ipv4Endpoint board{record.ipAddress, record.tcpPort};
    // The same test as in Rediscover, but here it ends the command, since there is no earlier
    // address to go on with.
    if (board.address == 0 || board.port == 0) {
        env.err << "The board with MAC " << macText
                << " reports no address and port to connect to (" << EndpointText(board) << ")"
                << std::endl;
        return EXIT_NOT_FOUND;
    }
    // A baud code without a known rate falls back to 115200; the pty, the bridge's settings and
    // the status line all use this one value.
    const std::uint32_t baud = BaudRate(record.baudCode).value_or(115200);

    std::string error;
    std::optional<PosixPty> pty = PosixPty::Open(baud, error, !m_onOpen);
    if (!pty) {
        env.err << "quorvane-cli: cannot make a pty: " << error << std::endl;
        return EXIT_USAGE;
    }
    // A group the user named must be given, so failure ends the command. With the default group a
    // second attempt passes -1, which still applies the mode; if that fails too, the mode itself
    // could not be set.
    if (auto failed = pty->SetPermissions(*ParseMode(m_mode), group)) {
        if (m_group) {
            env.err << "quorvane-cli: " << pty->SlavePath() << ": " << *failed << std::endl;
            return EXIT_USAGE;
        }
        // The default group is a courtesy: without the right to give it, the user's own stays.
        env.err << "tty " << macText << ": the pty keeps its group (" << DEFAULT_GROUP << ": "
                << *failed << ")" << std::endl;
        if ((failed = pty->SetPermissions(*ParseMode(m_mode), static_cast<gid_t>(-1)))) {
            env.err << "quorvane-cli: " << pty->SlavePath() << ": " << *failed << std::endl;
            return EXIT_USAGE;
        }
    }
    // Declared after the pty, so it is destroyed first: the link goes before the pty it points to,
    // on early returns as well.
    TtyLink link(m_link, pty->SlavePath());
    if (const auto failed = link.Make()) {
        env.err << "quorvane-cli: --link " << m_link << ": " << *failed << std::endl;
        return EXIT_USAGE;
    }
    env.err << "tty " << macText << ": " << m_link << " -> " << pty->SlavePath() << ", board at "
            << EndpointText(board) << ", " << baud << " baud" << std::endl;

    BridgeSettings settings;
    settings.board = board;
    // The option's check admits only "hold" and "drop", so anything other than "drop" here is
    // "hold".
    settings.whileDown = m_whileDown == "drop" ? WhileDown::Drop : WhileDown::Hold;
    settings.boardBaud = baud;
    settings.onOpen = m_onOpen;
    // The port was bound earlier, but serving starts only now, when none of the set-up steps that
    // can return early remain.
    if (metrics) metrics->Start();
    ScanStopper stopper;
    BridgeHooks hooks;
    hooks.log = [&env, &macText](const std::string& line) {
        env.err << "tty " << macText << ": " << line << std::endl;
    };
    hooks.rediscover = [&env, &options, &mac, &stopper] {
        return Rediscover(env, *options, mac, stopper);
    };
    // The follower scans on the bridge's thread while a rediscovery may scan on its own: each
    // has its stopper, since a stopper ends one scan at a time.
    ScanStopper followStopper;
    hooks.cancelRediscovery = [&stopper, &followStopper] {
        stopper.Stop();
        followStopper.Stop();
    };
    // The follower is handed hooks.log, so the log hook has to be assigned above this line, and
    // the follower must be built before the hooks are moved into the bridge.
    BaudFollower follower(env, *options, mac, followStopper, hooks.log);
    // Without --follow-baud the hook stays empty.
    if (m_followBaud) {
        hooks.baudChanged = [&follower](std::uint32_t rate) { return follower.Follow(rate); };
    }
    // An interval of zero stands for an environment that offers no watchdog.
    ServiceNotifier service(env.notifyService, env.serviceWatchdog ? env.serviceWatchdog()
                                                                   : std::chrono::microseconds{0});
    hooks.status = [&service](const std::string& status) { service.Status(status); };
    hooks.alive = [&service] { service.Alive(); };
    hooks.aliveEvery = service.AliveEvery();
    // Readiness means that the pty and its link exist, not that the board is connected:
    // applications can open the path from here on, while the bridge has yet to connect.
    service.Ready(m_link + " -> " + pty->SlavePath() + ", connecting to " + EndpointText(board));
    // The hooks are moved away here, so every one must be set before this line.
    SerialBridge bridge(*pty, env.clock, settings, std::move(hooks), counters);
    std::shared_ptr<void> signals;
    // The returned handle is held for as long as Run lasts and let go right after it, while the
    // bridge that the callback refers to still exists.
    if (env.catchStopSignals) signals = env.catchStopSignals([&bridge] { bridge.Stop(); });
    const bool ran = bridge.Run();
    signals.reset();
    env.err << "tty " << macText << ": stopped; " << counters.txBytes << " bytes sent, "
            << counters.rxBytes << " received, " << counters.reconnects << " reconnects, "
            << counters.droppedBytes << " dropped" << std::endl;
    return ran ? EXIT_FOUND : EXIT_USAGE;
}

}  // namespace quorvane::cli
