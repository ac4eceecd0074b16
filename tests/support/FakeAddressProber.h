// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "core/network/AddressProber.h"

namespace quorvane::testing {

// An AddressProber that answers from a table and records every request.
class FakeAddressProber final : public AddressProber {
public:
    // address -> the MAC that answers for it, on any interface.
    std::map<Ipv4Address, MacAddress> held;
    ProbeResult::Status status = ProbeResult::Status::Done;
    int error = 0;
    std::vector<std::vector<ProbeRequest>> calls;

    ProbeResult Probe(const std::vector<ProbeRequest>& requests) override {
        calls.push_back(requests);
        ProbeResult result;
        result.status = status;
        result.error = error;
        if (status == ProbeResult::Status::Failed) result.failure = "socket(AF_PACKET): failed";
        if (status != ProbeResult::Status::Done) return result;
        for (const ProbeRequest& r : requests) {
            if (const auto it = held.find(r.address); it != held.end()) {
                result.answers.push_back({r.address, r.interfaceIndex, it->second});
            }
        }
        return result;
    }

    // Every address asked for, over all calls, in order.
    std::vector<Ipv4Address> Asked() const {
        std::vector<Ipv4Address> asked;
        for (const auto& call : calls) {
            for (const ProbeRequest& r : call) asked.push_back(r.address);
        }
        return asked;
    }
};

}  // namespace quorvane::testing
