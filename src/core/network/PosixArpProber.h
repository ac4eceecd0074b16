// SPDX-License-Identifier: MIT
#pragma once

#include "core/network/ArpProber.h"
#include "core/network/PosixArpLink.h"

namespace quorvane {

// The address probe on this computer's links: an ArpProber over a packet socket of its own.
class PosixArpProber final : public AddressProber {
public:
    explicit PosixArpProber(Clock& clock, ProbeTiming timing = {})
        : m_prober(m_link, clock, timing) {}
    ProbeResult Probe(const std::vector<ProbeRequest>& requests) override {
        return m_prober.Probe(requests);
    }

private:
    PosixArpLink m_link;
    ArpProber m_prober;
};

}  // namespace quorvane
