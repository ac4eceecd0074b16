// SPDX-License-Identifier: MIT
#include "cli/AddressAllocation.h"

#include <set>

namespace quorvane::cli {

namespace {

int PrefixOf(Ipv4Address mask) {
    int prefix = 0;
    while (prefix < 32 && (mask & (0x80000000u >> prefix))) ++prefix;
    return prefix;
}

// Why address is a subnet's own (its network or broadcast address), or nothing. /31 and /32
// have no such addresses.
std::optional<std::string> SubnetOwn(Ipv4Address address, Ipv4Address mask, const std::string& of) {
    if (mask == 0 || PrefixOf(mask) > 30) return std::nullopt;
    if ((address & ~mask) == 0) return "the network address of " + of;
    if ((address | mask) == 0xFFFFFFFFu) return "the broadcast address of " + of;
    return std::nullopt;
}

}  // namespace

std::optional<AddressRange> ParseAddressRange(std::string_view text) {
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const auto first = ParseIpv4(text.substr(0, dash));
    const auto last = ParseIpv4(text.substr(dash + 1));
    if (!first || !last || *first > *last) return std::nullopt;
    return AddressRange{*first, *last};
}

Allocation AllocateAddresses(const AddressRange& range, const std::vector<Ipv4Address>& masks,
                             const std::map<Ipv4Address, std::string>& taken,
                             const std::vector<NetworkInterface>& subnets, const HeldProbe& probe) {
    Allocation result;
    std::map<Ipv4Address, std::string> skipped;
    std::set<Ipv4Address> known;  // probed and not answered for
    // Why address cannot go to a board with mask, or nothing.
    const auto refusal = [&](Ipv4Address address, Ipv4Address mask) -> std::optional<std::string> {
        if (const auto it = skipped.find(address); it != skipped.end()) return it->second;
        if (const auto it = taken.find(address); it != taken.end()) return it->second;
        for (const NetworkInterface& own : subnets) {
            if (own.loopback || own.address == 0) continue;
            if (!own.InSubnet(address)) continue;
            if (auto why = SubnetOwn(address, own.Netmask(), own.name + "'s subnet")) return why;
        }
        return SubnetOwn(address, mask, "the mask " + AddressToText(mask));
    };
    // The next address at or after from that may go to a board with mask; skipped ones noted.
    const auto next = [&](std::uint64_t from, Ipv4Address mask) -> std::optional<Ipv4Address> {
        for (std::uint64_t a = from; a <= range.last; ++a) {
            const auto address = static_cast<Ipv4Address>(a);
            const auto why = refusal(address, mask);
            if (!why) return address;
            skipped.emplace(address, *why);
        }
        return std::nullopt;
    };

    std::uint64_t cursor = range.first;
    while (result.given.size() < masks.size()) {
        // The addresses the boards left would get, were none of them held.
        std::vector<Ipv4Address> batch;
        std::uint64_t at = cursor;
        for (std::size_t i = result.given.size(); i < masks.size(); ++i) {
            const auto address = next(at, masks[i]);
            if (!address) break;
            batch.push_back(*address);
            at = std::uint64_t{*address} + 1;
        }
        std::vector<Ipv4Address> unknown;
        for (const Ipv4Address a : batch) {
            if (!known.count(a)) unknown.push_back(a);
        }
        std::map<Ipv4Address, std::string> held;
        if (probe && !unknown.empty()) {
            auto answered = probe(unknown);
            if (!answered) {
                result.stopped = true;
                return result;
            }
            held = std::move(*answered);
        }
        for (const Ipv4Address a : unknown) {
            if (!held.count(a)) known.insert(a);
        }
        // Keep the batch up to its first held address; the boards after it start over past it.
        bool restart = false;
        for (const Ipv4Address a : batch) {
            if (const auto it = held.find(a); it != held.end()) {
                skipped.emplace(a, it->second);
                cursor = std::uint64_t{a} + 1;
                restart = true;
                break;
            }
            result.given.push_back(a);
            cursor = std::uint64_t{a} + 1;
        }
        if (!restart && result.given.size() < masks.size()) break;  // the range ran out
    }
    result.enough = result.given.size() == masks.size();
    result.skipped.assign(skipped.begin(), skipped.end());
    return result;
}

}  // namespace quorvane::cli
