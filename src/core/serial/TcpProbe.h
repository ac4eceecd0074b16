// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <vector>

#include "core/network/Clock.h"
#include "core/wire/Ipv4.h"

namespace quorvane {

// Whether a board's TCP port takes a connection.
enum class TcpState { Open, Refused, NoAnswer };

struct TcpProbeResult {
    TcpState state = TcpState::NoAnswer;
    double connectMs = 0;  // the time the connect took, when open
};

// Tries to connect to each endpoint, at most concurrency at a time and each for at most timeout,
// and closes each connection made at once. Results in the order of the endpoints.
std::vector<TcpProbeResult> ProbeTcp(const std::vector<Ipv4Endpoint>& endpoints, Duration timeout,
                                     std::size_t concurrency = 64);

// "open", "refused", "no answer".
const char* TcpStateText(TcpState state);

}  // namespace quorvane
