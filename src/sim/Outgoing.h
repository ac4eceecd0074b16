// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include "protocol/Clock.h"
#include "protocol/Ipv4.h"

namespace quorvane::sim {

// A datagram the simulator means to send, where and when.
struct Outgoing {
    std::vector<std::uint8_t> bytes;
    Ipv4Endpoint to;
    TimePoint sendAt;
};

}  // namespace quorvane::sim
