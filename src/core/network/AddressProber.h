// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "core/wire/BoardRecord.h"
#include "core/wire/Ipv4.h"

namespace quorvane {

// An address to probe, and the interface whose link it is probed on.
struct ProbeRequest {
    Ipv4Address address = 0;
    unsigned interfaceIndex = 0;
    friend bool operator==(const ProbeRequest&, const ProbeRequest&) = default;
};

// A host that answered for an address: the hardware address it answered from.
struct ProbeAnswer {
    Ipv4Address address = 0;
    unsigned interfaceIndex = 0;
    MacAddress mac{};
    friend bool operator==(const ProbeAnswer&, const ProbeAnswer&) = default;
};

struct ProbeResult {
    enum class Status {
        Done,          // every address probed; answers holds the hosts that hold one
        NotPermitted,  // no raw packet socket: CAP_NET_RAW is missing; nothing was sent
        Failed,        // the probe could not be made; why is in failure
    };
    Status status = Status::Done;
    int error = 0;                     // the errno behind NotPermitted or Failed
    std::string failure;               // Failed: the call that failed, with its error's text
    std::vector<ProbeAnswer> answers;  // one per address, interface and answering MAC
};

// Asks whether any host on a link already holds an address, before a board is given it.
class AddressProber {
public:
    virtual ~AddressProber() = default;
    // Probes every request at once and returns when each has been answered or its last wait has
    // passed: a bounded time, whatever the number of requests.
    virtual ProbeResult Probe(const std::vector<ProbeRequest>& requests) = 0;
};

}  // namespace quorvane
