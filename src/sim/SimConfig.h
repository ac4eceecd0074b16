// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/network/Clock.h"
#include "core/wire/BoardRecord.h"
#include "core/wire/Ipv4.h"

namespace quorvane::sim {

enum class ReplyMode { Unicast, Broadcast };

// Faults the simulator adds on request, each drawn per reply.
struct Misbehaviour {
    double dropProbability = 0.0;
    double duplicateProbability = 0.0;
    Duration delayMin{0};
    Duration delayMax{0};
    bool malformed = false;  // adds datagrams too short and too long to be replies
};

enum class SerialMode {
    Off,
    Echo,  // a board sends back what it receives
    Pty,   // a board's serial device is whatever program opens the board's pty
};

// Faults of the serial side made on purpose.
struct SerialFaults {
    std::uint64_t cutAfterBytes = 0;  // close a connection once it brought this many; 0: never
    Duration refuseFor{0};            // after a cut, refuse connections this long
};

struct SerialSettings {
    SerialMode mode = SerialMode::Off;
    bool pace = false;  // bytes per second = baud / 10, as a serial line carries them
    // Whether boards on other than loopback addresses are served: in the lab, or when the
    // discovery socket itself may answer beyond loopback.
    bool anyAddress = false;
    SerialFaults faults;
};

// Everything the command line decides.
struct SimConfig {
    Ipv4Address bindAddress = IPV4_LOOPBACK;
    std::uint16_t port = ENET_UDP_PORT;
    std::size_t count = 1;
    std::optional<std::string> boardsFile;
    std::size_t unknownEvery = 0;  // 0: every generated board is of type 201
    // Every board starts at this address with DHCP off, as boards fresh from the factory do.
    std::optional<Ipv4Address> sharedAddress;
    ReplyMode replyMode = ReplyMode::Unicast;
    Duration applyDelay{1000};
    Misbehaviour misbehaviour;
    bool ignoreConfig = false;
    std::vector<MacAddress> ignoreConfigFor;
    std::uint64_t seed = 0;
    bool verbose = false;
    SerialSettings serial;
    // Listen on a port another simulator already has, to answer one broadcast together.
    bool sharePort = false;
};

}  // namespace quorvane::sim
