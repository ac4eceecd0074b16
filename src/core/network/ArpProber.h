// SPDX-License-Identifier: MIT
#pragma once

#include "core/network/AddressProber.h"
#include "core/network/ArpLink.h"
#include "core/network/Clock.h"

namespace quorvane {

// How an ArpProber spaces its probes: tries probes per address, interval apart, then lastWait
// for a late answer. The whole probe takes (tries - 1) * interval + lastWait at most.
struct ProbeTiming {
    int tries = 3;
    Duration interval{200};
    Duration lastWait{400};
};

// The address probe of RFC 5227 over an ArpLink: requests for each address from 0.0.0.0 and
// this computer's hardware address, sent to every address at once, again for those not yet
// answered; any ARP packet whose sender is the address, from another hardware address, is an
// answer. Its waits are shorter than the RFC's, since a person waits for it.
class ArpProber final : public AddressProber {
public:
    ArpProber(ArpLink& link, Clock& clock, ProbeTiming timing = {})
        : m_link(link), m_clock(clock), m_timing(timing) {}
    ProbeResult Probe(const std::vector<ProbeRequest>& requests) override;

private:
    ArpLink& m_link;
    Clock& m_clock;
    ProbeTiming m_timing;
};

}  // namespace quorvane
