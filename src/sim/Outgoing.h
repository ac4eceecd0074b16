// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include "core/network/Clock.h"
#include "core/wire/Ipv4.h"

namespace quorvane::sim {

// A datagram the simulator means to send, where and when.
struct Outgoing {
    std::vector<std::uint8_t> bytes;
    Ipv4Endpoint to;
    TimePoint sendAt;
};

}  // namespace quorvane::sim
