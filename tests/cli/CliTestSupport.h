// SPDX-License-Identifier: MIT
#pragma once

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliApp.h"
#include "protocol/EnetPacket.h"
#include "support/FakeTransport.h"

namespace quorvane::testing {

// A board's reply in wire form.
inline EnetPacket Board(std::uint8_t macLast, const char* serial, const char* name,
                        std::uint32_t type = ENET_DEVICE_TYPE) {
    EnetPacket p = MakeCommandPacket(ENET_OP_REPLY);
    const std::uint8_t mac[6] = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, macLast};
    std::memcpy(p.mac, mac, 6);
    std::memcpy(p.serialNumber, serial, std::min(std::strlen(serial), ENET_SERIAL_LEN));
    std::memcpy(p.deviceName, name, std::min(std::strlen(name), ENET_NAME_LEN));
    std::memcpy(p.firmwareVersion, "1.42", 4);
    std::memcpy(p.firmwareDate, "2024-03-01", 10);
    p.ipAddress = 0xC0A80132;   // 192.168.1.50
    p.subnetMask = 0xFFFFFF00;  // 255.255.255.0
    p.gateway = 0xC0A80101;     // 192.168.1.1
    p.dhcp = 1;
    p.dsw = 0x05;
    p.deviceType = type;
    p.tcpPort = 515;
    p.baudCode = 3;
    ToWireForm(p);
    return p;
}

// Runs the CLI with arguments on a fake network.
struct CliRun {
    FakeClock clock;
    std::vector<EnetPacket> replies;
    std::optional<SetupFailure> openFailure;
    bool terminal = false;
    bool connectionTracking = false;
    std::ostringstream out, err;
    std::shared_ptr<FakeTransport> transport;  // the last one made
    std::vector<std::shared_ptr<FakeTransport>> made;  // every one, in order
    // Runs before transport number n (from 0) is made: lets a test change what boards say.
    std::function<void(std::size_t n, CliRun& run)> beforeMake;
    // Runs once transport number n is made, before it is used: lets a test make it fail.
    std::function<void(std::size_t n, FakeTransport& transport)> afterMake;

    int operator()(std::vector<std::string> args) {
        args.insert(args.begin(), "quorvane-cli");
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        cli::CliEnvironment env{out, err, terminal,
                                [this] {
                                    if (beforeMake) beforeMake(made.size(), *this);
                                    auto t = std::make_shared<FakeTransport>(clock);
                                    t->openFailure = openFailure;
                                    int at = 10;
                                    for (const auto& r : replies) t->AddReply(Duration{at++}, r);
                                    if (afterMake) afterMake(made.size(), *t);
                                    transport = t;
                                    made.push_back(t);
                                    return t;
                                },
                                clock};
        env.connectionTracking = [this] { return connectionTracking; };
        return cli::RunCli(static_cast<int>(argv.size()), argv.data(), env);
    }
};

}  // namespace quorvane::testing
