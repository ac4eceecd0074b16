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
};

}  // namespace quorvane::sim
