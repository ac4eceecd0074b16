// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/network/NetworkInterface.h"
#include "core/wire/Ipv4.h"

namespace quorvane::cli {

// FIRST-LAST, both ends included.
struct AddressRange {
    Ipv4Address first = 0;
    Ipv4Address last = 0;
};

// "10.20.0.100-10.20.0.250": two dotted addresses, the first not above the last.
std::optional<AddressRange> ParseAddressRange(std::string_view text);

// What an allocation gave and passed over.
struct Allocation {
    std::vector<Ipv4Address> given;  // per board, in order; fewer than the boards when short
    std::vector<std::pair<Ipv4Address, std::string>> skipped;  // in address order, with why
    bool enough = false;
    bool stopped = false;  // the probe asked to stop (--require-probe without a probe)
};

// The hosts that answer for some of the addresses asked (address -> why it is held), or nothing
// to stop the allocation.
using HeldProbe = std::function<std::optional<std::map<Ipv4Address, std::string>>(
    const std::vector<Ipv4Address>&)>;

// Gives each board, in order, the next address of the range that is free: not in taken (held by
// a board or this computer, with why), not the network or broadcast address of one of subnets
// nor of the board's own mask (masks, one per board), and not answered for when probed. The
// addresses are probed a batch at a time: those the boards would get, then more for each held.
Allocation AllocateAddresses(const AddressRange& range, const std::vector<Ipv4Address>& masks,
                             const std::map<Ipv4Address, std::string>& taken,
                             const std::vector<NetworkInterface>& subnets, const HeldProbe& probe);

}  // namespace quorvane::cli
