// SPDX-License-Identifier: MIT
#include "core/discovery/AddressHolder.h"

#include <algorithm>

namespace quorvane {

std::optional<MacAddress> HolderOfNewAddress(AddressProber& prober, const BoardRecord& board,
                                             const ConfigSettings& wanted,
                                             const std::vector<ScanTarget>& targets) {
    // Under DHCP the address to come is not known here, and a kept address would be answered for
    // by the board itself.
    if (wanted.dhcp || wanted.ipAddress == board.ipAddress) return std::nullopt;
    std::vector<ProbeRequest> requests;
    for (const ScanTarget& t : targets) {
        const ProbeRequest r{wanted.ipAddress, t.interfaceIndex};
        // Index 0 names no interface to probe on. Several targets may share an interface, which is
        // then asked once.
        if (t.interfaceIndex != 0 &&
            std::find(requests.begin(), requests.end(), r) == requests.end()) {
            requests.push_back(r);
        }
    }
    if (requests.empty()) return std::nullopt;
    const ProbeResult result = prober.Probe(requests);
    if (result.status != ProbeResult::Status::Done) return std::nullopt;
    const MacAddress self = std::to_array(board.mac);
    // The board may answer for the address too, so its own MAC is passed over; the first other
    // answer decides.
    for (const ProbeAnswer& a : result.answers) {
        if (a.mac != self) return a.mac;
    }
    return std::nullopt;
}

}  // namespace quorvane
