// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliApp.h"
#include "core/network/NetworkInterface.h"
#include "core/wire/BoardRecord.h"
#include "support/FakeAddressProber.h"
#include "support/FakeClock.h"
#include "support/FakeTransport.h"

namespace quorvane::testing {

// An interface of the fake computer: up, able to broadcast, a /24.
inline NetworkInterface Interface(const char* name, unsigned index, Ipv4Address address,
                                  bool up = true) {
    return {name, index, address, 24, address | 0xFFu, up, true, false};
}

// The command-line tool run in this process on a fake network: each transport it makes answers
// every scan with the replies (in wire form) that the test has set.
struct CliOnFakeNetwork {
    FakeClock clock;
    // The computer's interfaces, as the system would list them: one LAN by default.
    std::vector<NetworkInterface> interfaces = {{"lo", 1, IPV4_LOOPBACK, 8, 0, true, false, true},
                                                Interface("eth0", 2, 0xC0A80002)};  // 192.168.0.2
    bool interfacesReadable = true;  // false: the system's list cannot be read
    // Written to instead of out when set: a stream that fails, say.
    std::ostream* outStream = nullptr;
    std::vector<BoardRecord> replies;
    // Where reply i comes from and the interface it arrives on; by default 127.0.0.1 on eth0.
    struct From {
        Ipv4Address sender = IPV4_LOOPBACK;
        unsigned interfaceIndex = 2;
    };
    std::vector<From> from;
    std::optional<SetupFailure> openFailure;
    bool terminal = false;
    bool outTerminal = false;
    bool connectionTracking = false;
    // What SIGINT or SIGTERM would call, once a command has asked for it.
    std::function<void()> stopSignal;
    bool signalsTakable = true;  // false: as when no thread can be started for them
    // Whether stdout's reader has gone, asked before each of watch's scans; unset: never.
    std::function<bool()> outputGone;
    std::ostringstream out, err;
    // The address probe, when the test gives one: without it, commands probe nothing.
    std::shared_ptr<FakeAddressProber> prober;
    std::shared_ptr<FakeTransport> transport;          // the last one made
    std::vector<std::shared_ptr<FakeTransport>> made;  // every one, in order
    // Runs before transport number n (from 0) is made: lets a test change what boards say.
    std::function<void(std::size_t n, CliOnFakeNetwork& run)> beforeMake;
    // The answers of --probe-tcp, in the order of the boards asked about; each call recorded.
    std::vector<TcpProbeResult> tcpAnswers;
    std::vector<std::vector<Ipv4Endpoint>> probed;
    // Runs once transport number n is made, before it is used: lets a test make it fail.
    std::function<void(std::size_t n, FakeTransport& transport)> afterMake;

    // Runs quorvane-cli with args and returns its exit status.
    int operator()(std::vector<std::string> args) {
        args.insert(args.begin(), "quorvane-cli");
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        cli::CliEnvironment env{outStream ? *outStream : out, err, terminal,
                                [this] {
                                    if (beforeMake) beforeMake(made.size(), *this);
                                    auto t = std::make_shared<FakeTransport>(clock);
                                    t->openFailure = openFailure;
                                    int at = 10;
                                    for (std::size_t i = 0; i < replies.size(); ++i) {
                                        const From f = i < from.size() ? from[i] : From{};
                                        t->AddReply(Duration{at++}, replies[i],
                                                    {f.sender, ENET_UDP_PORT}, f.interfaceIndex);
                                    }
                                    if (afterMake) afterMake(made.size(), *t);
                                    transport = t;
                                    made.push_back(t);
                                    return t;
                                },
                                clock};
        env.connectionTracking = [this] { return connectionTracking; };
        env.outIsTerminal = outTerminal;
        env.listInterfaces = [this] {
            return interfacesReadable ? std::optional(interfaces) : std::nullopt;
        };
        // 2027-01-15T08:00:00Z, moving with the fake clock.
        env.wallClock = [this] {
            return std::chrono::system_clock::time_point{} + std::chrono::seconds(1800000000) +
                   clock.Elapsed();
        };
        env.outputGone = outputGone;
        env.catchStopSignals = [this](std::function<void()> stop) -> std::shared_ptr<void> {
            if (!signalsTakable) return nullptr;
            stopSignal = std::move(stop);
            return std::make_shared<int>(0);
        };
        env.probeTcp = [this](const std::vector<Ipv4Endpoint>& endpoints, Duration) {
            probed.push_back(endpoints);
            std::vector<TcpProbeResult> answers = tcpAnswers;
            answers.resize(endpoints.size());
            return answers;
        };
        if (prober) env.makeProber = [this] { return prober; };
        return cli::RunCli(static_cast<int>(argv.size()), argv.data(), env);
    }
};

}  // namespace quorvane::testing
