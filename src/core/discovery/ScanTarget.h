// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "core/network/NetworkInterface.h"
#include "core/wire/Ipv4.h"

namespace quorvane {

// Where one discovery request (or configuration command) goes: an address, and the interface it
// leaves through (0 and no name: the routing table's choice).
struct ScanTarget {
    Ipv4Endpoint to;
    unsigned interfaceIndex = 0;
    std::string interfaceName;
    friend bool operator==(const ScanTarget&, const ScanTarget&) = default;
};

// What the user asked for: interfaces by name (none: every one that carries broadcasts) and
// addresses to send to (none: the limited broadcast 255.255.255.255).
struct TargetChoice {
    std::vector<std::string> interfaces;
    std::vector<Ipv4Address> addresses;
};

struct TargetPlan {
    std::vector<ScanTarget> targets;
    // Why the choice cannot be honoured ("unknown interface eth7"); empty when it can. An empty
    // plan without an error means no interface can carry a broadcast.
    std::string error;
};

// The requests a scan sends: without addresses, one limited broadcast through each chosen
// interface; with addresses, one request to each, routed by the system or, when interfaces are
// named too, sent through each of them. A named interface that does not exist or is down is an
// error, so that nothing is sent on a guess.
TargetPlan PlanTargets(const TargetChoice& choice, const std::vector<NetworkInterface>& computer);

// The one line a scan logs when no interface can carry its broadcast.
inline constexpr const char* NO_BROADCAST_INTERFACE_TEXT =
    "No network interface is up with an IPv4 address that can broadcast";

}  // namespace quorvane
