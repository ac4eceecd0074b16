// SPDX-License-Identifier: MIT
#include "sim/SimArguments.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "cmdline/CommandLine.h"
#include "core/wire/Ipv4.h"
#include "sim/BoardGenerator.h"

namespace quorvane::sim {

namespace {

// Turns the simulator's command line into a SimConfig, or into an exit code with a message.
// ParseSimArguments has Describe bind the options to the fields of a RawArguments, lets CLI11 fill
// them, and then has Convert check the values and build the config. Numbers, addresses and modes
// stay text until Convert, so that the checks here decide what is accepted and how a refusal
// reads. Those refusals are thrown by Refuse as std::invalid_argument, which ParseSimArguments
// catches and reports with exit code 2.
constexpr std::uint64_t MAX_DELAY_MS = 600000;

// Never returns, and callers rely on it: Convert reads *bind straight after refusing an address
// that did not parse.
[[noreturn]] void Refuse(const std::string& option, const std::string& value,
                         const std::string& why) {
    throw std::invalid_argument(option + " " + value + ": " + why);
}

std::uint64_t Unsigned(const std::string& option, const std::string& text, std::uint64_t min,
                       std::uint64_t max) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text has to be the number: "12x" stops before its end, and "-1", "+1" and " 1" do
    // not parse at all. A value too large for 64 bits sets ec instead of wrapping round. Both
    // limits are included.
    if (text.empty() || ec != std::errc() || ptr != end || value < min || value > max) {
        Refuse(option, text,
               "not a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    }
    return value;
}

double Probability(const std::string& option, const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars also accepts "nan" and "inf". NaN would pass both comparisons, so isfinite has to
    // refuse it. The limits 0 and 1 themselves are allowed.
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value) || value < 0 ||
        value > 1) {
        Refuse(option, text, "not a probability from 0 to 1");
    }
    return value;
}

void DelayRange(const std::string& text, Misbehaviour& m) {
    const std::string option = "--delay-ms";
    // Split at the first dash: "20-50" gives 20 and 50, and "20" alone serves as both ends, a
    // constant delay. "-5" leaves MIN empty and "1-2-3" leaves "2-3" as MAX, so both are refused.
    const std::size_t dash = text.find('-');
    const std::string low = dash == std::string::npos ? text : text.substr(0, dash);
    const std::string high = dash == std::string::npos ? text : text.substr(dash + 1);
    const std::string why = "not MIN-MAX or N, whole milliseconds from 0 to " +
                            std::to_string(MAX_DELAY_MS) + ", MIN not above MAX";
    // Unsigned would name only the half at fault; the refusal is thrown anew to show the whole
    // text, "20-x" instead of "x".
    try {
        m.delayMin = Duration{Unsigned(option, low, 0, MAX_DELAY_MS)};
        m.delayMax = Duration{Unsigned(option, high, 0, MAX_DELAY_MS)};
    } catch (const std::invalid_argument&) {
        Refuse(option, text, why);
    }
    // Equal ends are fine. Responder::SendTime needs this order for its random distribution.
    if (m.delayMin > m.delayMax) Refuse(option, text, why);
}

// An option left out is nullopt, so that one given an empty value is refused rather than
// taken for its default.
struct RawArguments {
    // This default is text like a given value and passes through the same parsing and checks in
    // Convert.
    std::string bind = "127.0.0.1";
    std::optional<std::string> port;
    std::optional<std::string> count;
    std::optional<std::string> boards;
    std::optional<std::string> unknownEvery;
    std::optional<std::string> sharedAddress;
    std::string reply = "unicast";
    std::optional<std::string> applyDelay;
    std::optional<std::string> drop;
    std::optional<std::string> duplicate;
    std::optional<std::string> delay;
    std::optional<std::string> seed;
    std::vector<std::string> ignoreConfigFor;
    bool malformed = false;
    bool ignoreConfig = false;
    bool anyAddressOk = false;
    bool verbose = false;
    std::optional<std::string> serial;
    bool serialPace = false;
    std::optional<std::string> cutAfter;
    std::optional<std::string> refuse;
    bool sharePort = false;
};

// The options keep references to the fields of raw, so raw must stay alive and in place until the
// app has parsed.
void Describe(CLI::App& app, RawArguments& raw) {
    app.description(
        "Emulates ZAQENET interface boards on this machine: answers discovery requests on UDP "
        "port 10004 and applies configuration commands, for demos, tests and scripts without "
        "hardware.");
    app.add_option("--bind", raw.bind,
                   "IPv4 address to listen on (default 127.0.0.1). Any other than a loopback "
                   "address needs QUORVANE_IN_LAB=1 or --any-address-ok")
        ->type_name("ADDR");
    app.add_option("--port", raw.port, "UDP port to listen on (default 10004)")->type_name("N");
    auto* count =
        app.add_option("--count", raw.count, "Generate N boards (default 1)")->type_name("N");
    auto* boards = app.add_option("--boards", raw.boards,
                                  "Emulate the boards of a JSON file in the form that "
                                  "quorvane-cli scan --format json prints; SIGHUP reads it again")
                       ->type_name("FILE");
    // Boards are either generated or read from a file, and giving both options is a parse error.
    // --unknown-every, which shapes generated boards, excludes the file as well.
    count->excludes(boards);
    app.add_option("--unknown-every", raw.unknownEvery,
                   "Make every K-th generated board a type other than 201")
        ->type_name("K")
        ->excludes(boards);
    app.add_option("--shared-address", raw.sharedAddress,
                   "Start every board at this one address with DHCP off, as boards fresh from "
                   "the factory")
        ->type_name("ADDR");
    app.add_option("--reply", raw.reply,
                   "unicast: reply to the sender (default); broadcast: reply to the broadcast "
                   "address at the sender's port, as a board on a foreign subnet must")
        ->type_name("MODE");
    app.add_option("--apply-delay-ms", raw.applyDelay,
                   "Time a board takes to apply a configuration command (default 1000)")
        ->type_name("MS");
    app.add_flag("--ignore-config", raw.ignoreConfig, "Every board ignores configuration commands");
    app.add_option("--ignore-config-for", raw.ignoreConfigFor,
                   "The board with this MAC ignores configuration commands (repeatable)")
        ->type_name("MAC");
    app.add_option("--drop", raw.drop, "Leave out each reply with probability P")->type_name("P");
    app.add_option("--duplicate", raw.duplicate, "Send each reply twice with probability P")
        ->type_name("P");
    app.add_option("--delay-ms", raw.delay, "Delay each reply by a random time in MIN-MAX ms")
        ->type_name("MIN-MAX");
    app.add_flag("--malformed", raw.malformed,
                 "Add datagrams too short and too long to be replies ahead of each burst");
    app.add_option("--seed", raw.seed, "Seed of the random faults, to repeat a run")
        ->type_name("N");
    app.add_flag("--any-address-ok", raw.anyAddressOk,
                 "Allow --bind to a non-loopback address: the simulator then answers real "
                 "scans on that network");
    app.add_flag("--share-port", raw.sharePort,
                 "Listen on a port another simulator already has, so that both answer one "
                 "broadcast; without it a port in use is refused");
    app.add_flag("-v,--verbose", raw.verbose, "Log every datagram sent");
    // Kept so that the pacing, cutting and refusing options below can require it: any of them
    // without --serial is a parse error, so Convert need not check for that.
    auto* serial =
        app.add_option("--serial", raw.serial,
                       "Serve each board's TCP port on the board's own address: echo sends the "
                       "bytes back; pty gives each board a pty (its path is logged) for a "
                       "serial device program to open")
            ->type_name("MODE");
    app.add_flag("--serial-pace", raw.serialPace,
                 "Carry serial bytes at the board's baud rate (baud / 10 bytes per second)")
        ->needs(serial);
    app.add_option("--cut-after", raw.cutAfter,
                   "Close a serial connection once it brought N bytes (SIGUSR1 closes them all; "
                   "SIGUSR2 moves every board to a new address)")
        ->type_name("N")
        ->needs(serial);
    app.add_option("--refuse-ms", raw.refuse,
                   "After a connection is cut, refuse connections for MS milliseconds")
        ->type_name("MS")
        ->needs(serial);
}

SimConfig Convert(const RawArguments& raw, const SimEnvironment& env) {
    // Starts from the defaults of SimConfig; most options that were left out do not touch their
    // field. The first value refused ends the conversion, so one fault is reported at a time.
    SimConfig config;
    const std::optional<Ipv4Address> bind = ParseIpv4(raw.bind);
    if (!bind) Refuse("--bind", raw.bind, "not a dotted IPv4 address of four numbers");
    config.bindAddress = *bind;
    // A loopback address passes in any case; any other needs the lab environment or the explicit
    // flag.
    if (!IsLoopback(config.bindAddress) && !env.inLab && !raw.anyAddressOk) {
        Refuse("--bind", raw.bind,
               "refused outside a private network: the simulator would answer real scans "
               "there. Bind a loopback address such as 127.0.0.1, run it in the network lab "
               "(QUORVANE_IN_LAB=1) or pass --any-address-ok");
    }
    if (raw.port) {
        // The range makes the cast to 16 bits lossless and refuses 0, with which the system would
        // choose a port itself.
        config.port = static_cast<std::uint16_t>(Unsigned("--port", *raw.port, 1, 65535));
    }
    // Zero boards are accepted, while --unknown-every below starts at 1, since its value is the K
    // of every K-th board.
    if (raw.count) config.count = Unsigned("--count", *raw.count, 0, SIM_MAX_BOARDS);
    if (raw.boards) {
        // An option given as empty is present but has no text, so the message shows '' in its
        // place.
        if (raw.boards->empty()) Refuse("--boards", "''", "not a file name");
        config.boardsFile = *raw.boards;
    }
    if (raw.unknownEvery) {
        config.unknownEvery = Unsigned("--unknown-every", *raw.unknownEvery, 1, SIM_MAX_BOARDS);
    }
    if (raw.sharedAddress) {
        const std::optional<Ipv4Address> shared = ParseIpv4(*raw.sharedAddress);
        if (!shared) {
            Refuse("--shared-address", *raw.sharedAddress,
                   "not a dotted IPv4 address of four numbers");
        }
        config.sharedAddress = *shared;
    }
    // The comparison is exact, so "Broadcast" is refused.
    if (raw.reply == "unicast") {
        config.replyMode = ReplyMode::Unicast;
    } else if (raw.reply == "broadcast") {
        config.replyMode = ReplyMode::Broadcast;
    } else {
        Refuse("--reply", raw.reply, "not unicast or broadcast");
    }
    if (raw.applyDelay) {
        config.applyDelay =
            Duration{Unsigned("--apply-delay-ms", *raw.applyDelay, 0, MAX_DELAY_MS)};
    }
    config.ignoreConfig = raw.ignoreConfig;
    // Only the form of each MAC is checked here, not whether a board has it.
    for (const std::string& text : raw.ignoreConfigFor) {
        const std::optional<MacAddress> mac = ParseMac(text);
        if (!mac) Refuse("--ignore-config-for", text, "not a MAC address of six hex pairs");
        config.ignoreConfigFor.push_back(*mac);
    }
    if (raw.drop) config.misbehaviour.dropProbability = Probability("--drop", *raw.drop);
    if (raw.duplicate) {
        config.misbehaviour.duplicateProbability = Probability("--duplicate", *raw.duplicate);
    }
    if (raw.delay) DelayRange(*raw.delay, config.misbehaviour);
    config.misbehaviour.malformed = raw.malformed;
    // Presence decides, not the value: --seed 0 is a seed like any other and does not fall back to
    // the default.
    config.seed = raw.seed ? Unsigned("--seed", *raw.seed, 0, UINT64_MAX) : env.defaultSeed;
    config.verbose = raw.verbose;
    if (raw.serial) {
        if (*raw.serial == "echo") {
            config.serial.mode = SerialMode::Echo;
        } else if (*raw.serial == "pty") {
            config.serial.mode = SerialMode::Pty;
        } else {
            Refuse("--serial", *raw.serial, "not echo or pty");
        }
    }
    config.serial.pace = raw.serialPace;
    // The same two exemptions that let --bind leave loopback are recorded for the serial side;
    // nothing is refused here.
    config.serial.anyAddress = env.inLab || raw.anyAddressOk;
    if (raw.cutAfter) {
        // Starts at 1 because SerialServer::ReadClient takes 0 to mean that connections are not
        // cut.
        config.serial.faults.cutAfterBytes = Unsigned("--cut-after", *raw.cutAfter, 1, UINT64_MAX);
    }
    if (raw.refuse) {
        // Zero is allowed: a cut connection then leaves the listener open, and a client may return
        // at once.
        config.serial.faults.refuseFor = Duration{Unsigned("--refuse-ms", *raw.refuse, 0, MAX_DELAY_MS)};
    }
    config.sharePort = raw.sharePort;
    return config;
}

}  // namespace

SimArgumentsResult ParseSimArguments(const std::vector<std::string>& args,
                                     const SimEnvironment& environment) {
    CLI::App app{"", "quorvane-sim"};
    cmdline::SetUpCommandLine(app);
    RawArguments raw;
    Describe(app, raw);
    SimArgumentsResult result;
    // The order of the handlers matters: CLI11 reports help and version as exceptions derived from
    // ParseError, so they must be caught before it or they would end with exit code 2.
    try {
        std::vector<std::string> reversed = cmdline::EmptyValuesApart(app, args);
        // CLI11's parse of a vector takes the arguments from the back, so they are handed over in
        // reverse, without the program name.
        std::reverse(reversed.begin(), reversed.end());
        app.parse(std::move(reversed));
        // Assigned only once Convert has returned, so a refused value leaves no half-filled config
        // in the result.
        result.config = Convert(raw, environment);
    } catch (const CLI::CallForHelp&) {
        result.exitCode = 0;
        result.message = app.help();
    } catch (const CLI::CallForVersion& e) {
        result.exitCode = 0;
        result.message = std::string(e.what()) + "\n";
    } catch (const CLI::ParseError& e) {
        result.exitCode = 2;
        // Built from the arguments in their original order, which is why the reversal above works
        // on a separate vector.
        result.message = cmdline::ParseErrorText(app, e, args);
    } catch (const std::invalid_argument& e) {
        result.exitCode = 2;
        result.message = e.what();
    }
    return result;
}

}  // namespace quorvane::sim
