// SPDX-License-Identifier: MIT
#include "core/discovery/BoardTable.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace quorvane {
namespace {

bool SameRecord(const BoardRecord& a, const BoardRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The pieces joined in one allocation of their exact size: a scan of tens of thousands of
// boards keeps a warning for nearly every one, and a text grown piece by piece keeps the
// spare room of its last growth.
std::string Joined(std::initializer_list<std::string_view> pieces) {
    std::size_t size = 0;
    for (const std::string_view piece : pieces) size += piece.size();
    std::string text;
    text.reserve(size);
    for (const std::string_view piece : pieces) text += piece;
    return text;
}

using Holder = std::pair<Ipv4Address, std::size_t>;  // an address and the entry holding it

struct ByAddress {
    bool operator()(const Holder& h, Ipv4Address a) const { return h.first < a; }
    bool operator()(Ipv4Address a, const Holder& h) const { return a < h.first; }
};

}  // namespace

MacAddress BoardEntry::Mac() const {
    MacAddress mac;
    std::memcpy(mac.data(), record.mac, mac.size());
    return mac;
}

std::string AmbiguousMacText(std::size_t variants, const MacAddress& mac) {
    return std::to_string(variants) + " boards answered with MAC " + FormatMac(6, mac.data());
}

BoardTable::BoardTable(std::size_t keepAtMost, std::optional<MacAddress> onlyMac)
    : m_keepAtMost(keepAtMost), m_onlyMac(onlyMac) {}

BoardTable::Outcome BoardTable::Add(const BoardRecord& record, const ReplySource& source) {
    if (m_onlyMac && std::memcmp(m_onlyMac->data(), record.mac, 6) != 0) {
        ++m_notKept;
        return {BoardChange::NotKept};
    }
    const std::uint64_t key = MacKey(record.mac);
    const auto found = m_firstOfMac.find(key);
    if (found != m_firstOfMac.end()) {
        for (std::size_t index = found->second; index != NO_ENTRY; index = m_nextOfMac[index]) {
            BoardEntry& entry = m_entries[index];
            if (entry.sender != source.sender || !SameRecord(entry.record, record)) continue;
            const bool known =
                std::find(entry.interfaceIndexes.begin(), entry.interfaceIndexes.end(),
                          source.interfaceIndex) != entry.interfaceIndexes.end();
            if (known) return {BoardChange::Repeated, index};
            entry.interfaceIndexes.push_back(source.interfaceIndex);
            entry.interfaces.push_back(source.interfaceName);
            return {BoardChange::NewInterface, index};
        }
    }
    if (m_entries.size() >= m_keepAtMost) {
        ++m_notKept;
        return {BoardChange::NotKept};
    }
    BoardEntry entry;
    entry.record = record;
    entry.sender = source.sender;
    entry.interfaces.push_back(source.interfaceName);
    entry.interfaceIndexes.push_back(source.interfaceIndex);
    const std::size_t index = m_entries.size();
    m_entries.push_back(std::move(entry));
    m_nextOfMac.push_back(NO_ENTRY);
    if (found == m_firstOfMac.end()) {
        m_firstOfMac.emplace(key, index);
        return {BoardChange::Added, index};
    }
    // A further variant of a MAC: appended to its chain, and every variant told the new count.
    std::size_t last = found->second;
    std::size_t variants = 1;
    for (; m_nextOfMac[last] != NO_ENTRY; last = m_nextOfMac[last]) ++variants;
    m_nextOfMac[last] = index;
    ++variants;
    for (std::size_t i = found->second; i != NO_ENTRY; i = m_nextOfMac[i]) {
        m_entries[i].variants = variants;
    }
    return {BoardChange::Added, index};
}

std::vector<const BoardEntry*> BoardTable::Find(const MacAddress& mac) const {
    std::vector<const BoardEntry*> found;
    const auto it = m_firstOfMac.find(MacKey(mac.data()));
    if (it == m_firstOfMac.end()) return found;
    for (std::size_t index = it->second; index != NO_ENTRY; index = m_nextOfMac[index]) {
        found.push_back(&m_entries[index]);
    }
    return found;
}

std::vector<BoardWarning> BoardWarningKinds::List() const {
    std::vector<BoardWarning> kinds;
    for (const BoardWarning kind : BOARD_WARNINGS) {
        if (Has(kind)) kinds.push_back(kind);
    }
    return kinds;
}

const char* BoardWarningName(BoardWarning warning) {
    switch (warning) {
        case BoardWarning::SharedMac:
            return "shared_mac";
        case BoardWarning::DhcpWithoutAddress:
            return "dhcp_without_address";
        case BoardWarning::ForeignSubnet:
            return "foreign_subnet";
        case BoardWarning::ComputersAddress:
            return "computers_address";
        case BoardWarning::AddressHeldTwice:
            return "address_held_twice";
    }
    return "unknown";
}

void BoardTable::ComputeWarnings(const std::vector<NetworkInterface>& computer) {
    // Which boards hold each address, so that a shared one is named once per holder: the
    // entries sorted by address, a pair of numbers per board (a map's node per board costs
    // several times that in a scan of thousands).
    std::vector<Holder> holders;
    holders.reserve(m_entries.size());
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].record.ipAddress != 0)
            holders.emplace_back(m_entries[i].record.ipAddress, i);
    }
    std::sort(holders.begin(), holders.end());
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        BoardEntry& entry = m_entries[i];
        entry.warnings.clear();
        entry.warningKinds.Clear();
        const auto warn = [&entry](BoardWarning kind, std::string text) {
            entry.warnings.push_back(std::move(text));
            entry.warningKinds.Add(kind);
        };
        const Ipv4Address address = entry.record.ipAddress;
        if (entry.Ambiguous()) {
            warn(BoardWarning::SharedMac, AmbiguousMacText(entry.variants, entry.Mac()));
        }
        if (entry.record.dhcp != 0 && address == 0) {
            warn(BoardWarning::DhcpWithoutAddress,
                 "DHCP is on but the board has no address (0.0.0.0)");
        }
        if (address != 0) {
            // Only the interfaces the board was heard on say whether TCP can reach it; a board
            // heard on none known (a routed --broadcast target) gets no subnet hint.
            bool anyKnown = false;
            bool inSubnet = false;
            for (const NetworkInterface& own : computer) {
                const bool heardHere =
                    std::find(entry.interfaceIndexes.begin(), entry.interfaceIndexes.end(),
                              own.index) != entry.interfaceIndexes.end();
                if (!heardHere || own.address == 0 || own.loopback) continue;
                anyKnown = true;
                inSubnet = inSubnet || own.InSubnet(address);
            }
            const std::string addressText = AddressToText(address);
            if (anyKnown && !inSubnet) {
                warn(BoardWarning::ForeignSubnet,
                     Joined({"address ", addressText, " is outside the subnet of ",
                             entry.interfaces.empty() ? std::string_view("its interface")
                                                      : std::string_view(entry.interfaces.front()),
                             ": configurable from here, not reachable by TCP"}));
            }
            for (const NetworkInterface& own : computer) {
                if (own.address == address && !own.loopback) {
                    warn(BoardWarning::ComputersAddress,
                         Joined({"address ", addressText, " is this computer's (", own.name, ")"}));
                }
            }
            // Factory-fresh boards often share one default address: past one other holder the
            // warning counts them, so that thousands of such boards cost one text each.
            const auto [first, last] =
                std::equal_range(holders.begin(), holders.end(), address, ByAddress{});
            // Replies with the board's own MAC (the same board from two senders, a clone) are
            // warned of as ambiguous, not as other boards on its address.
            std::size_t ownMac = 0;
            for (std::size_t v = m_firstOfMac.at(MacKey(entry.record.mac)); v != NO_ENTRY;
                 v = m_nextOfMac[v]) {
                ownMac += m_entries[v].record.ipAddress == address ? 1 : 0;
            }
            const auto others = static_cast<std::size_t>(last - first) - ownMac;
            if (others == 1) {
                const auto other = std::find_if(first, last, [&](const Holder& h) {
                    return std::memcmp(m_entries[h.second].record.mac, entry.record.mac, 6) != 0;
                });
                warn(BoardWarning::AddressHeldTwice,
                     Joined({"address ", addressText, " is also held by the board with MAC ",
                             FormatMac(6, m_entries[other->second].record.mac)}));
            } else if (others > 1) {
                warn(BoardWarning::AddressHeldTwice,
                     Joined({"address ", addressText, " is also held by ", std::to_string(others),
                             " other boards"}));
            }
        }
    }
}

}  // namespace quorvane
