// SPDX-License-Identifier: MIT
#include "core/discovery/ScanTarget.h"

#include <algorithm>

#include "core/wire/BoardRecord.h"

namespace quorvane {

// Turns the user's choice into a list of sends in two passes: the names are first checked against
// the computer's interfaces, then each distinct address is crossed with the interfaces kept.
// Targets are added only in the second pass, so an early return carries an error and no targets.
// Two addresses and two named interfaces give four targets, the first address's pair in front.
TargetPlan PlanTargets(const TargetChoice& choice, const std::vector<NetworkInterface>& computer) {
    TargetPlan plan;
    std::vector<NetworkInterface> chosen;
    for (const std::string& name : choice.interfaces) {
        const std::vector<NetworkInterface> named = InterfacesNamed(computer, name);
        if (named.empty()) {
            plan.error = "unknown interface " + name;
            return plan;
        }
        // One entry that is up among those sharing the name is enough; only the first entry's
        // index and name are used later.
        const bool up = std::any_of(named.begin(), named.end(),
                                    [](const NetworkInterface& entry) { return entry.up; });
        if (!up) {
            plan.error = "interface " + name + " is down";
            return plan;
        }
        const bool seen = std::any_of(chosen.begin(), chosen.end(), [&](const NetworkInterface& c) {
            return c.index == named.front().index;
        });
        if (!seen) chosen.push_back(named.front());
    }
    const bool named = !choice.interfaces.empty();
    if (!named && choice.addresses.empty()) chosen = BroadcastInterfaces(computer);

    const std::vector<Ipv4Address> addresses =
        choice.addresses.empty() ? std::vector<Ipv4Address>{IPV4_LIMITED_BROADCAST}
                                 : choice.addresses;
    std::vector<Ipv4Address> planned;
    for (const Ipv4Address address : addresses) {
        // An address given twice is one place, as an interface named twice is: a configuration
        // command must not reach a board twice through it.
        if (std::find(planned.begin(), planned.end(), address) != planned.end()) continue;
        planned.push_back(address);
        // With addresses alone chosen is still empty here, so without this branch the loop below
        // would add nothing.
        if (!named && !choice.addresses.empty()) {
            plan.targets.push_back({{address, ENET_UDP_PORT}, 0, ""});
            continue;
        }
        for (const NetworkInterface& entry : chosen) {
            plan.targets.push_back({{address, ENET_UDP_PORT}, entry.index, entry.name});
        }
    }
    return plan;
}

}  // namespace quorvane
