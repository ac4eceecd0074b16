// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/discovery/ScanTarget.h"
#include "core/network/NetworkInterface.h"
#include "core/wire/BoardRecord.h"
#include "core/wire/Ipv4.h"

namespace quorvane {

// Where a reply came from: the sender's address and the interface it arrived on (index 0 and an
// empty name when the system did not say).
struct ReplySource {
    Ipv4Address sender = 0;
    unsigned interfaceIndex = 0;
    std::string interfaceName;
};

// One board as a scan found it. A board heard twice (a retry, two interfaces on one segment) is
// one entry; replies that carry one MAC but differ in their bytes or their sender are separate
// entries, each marked ambiguous, since the protocol cannot tell a cloned board from a forged
// reply.
// What a warning is about, for programs that sort warnings rather than read them.
enum class BoardWarning {
    SharedMac,           // several boards answered with this MAC
    DhcpWithoutAddress,  // DHCP on, address 0.0.0.0
    ForeignSubnet,       // outside the subnet of every interface it was heard on
    ComputersAddress,    // an address of this computer
    AddressHeldTwice,    // another board holds the address too
};

// "shared_mac", "dhcp_without_address", "foreign_subnet", "computers_address",
// "address_held_twice"
const char* BoardWarningName(BoardWarning warning);

// Every kind, in the order a board's warnings are given in.
inline constexpr BoardWarning BOARD_WARNINGS[] = {
    BoardWarning::SharedMac, BoardWarning::DhcpWithoutAddress, BoardWarning::ForeignSubnet,
    BoardWarning::ComputersAddress, BoardWarning::AddressHeldTwice};

// The kinds of warnings a board has, each once: a few bits in the entry, where a list took a
// heap block for each board of a scan.
class BoardWarningKinds {
public:
    void Add(BoardWarning kind) { m_bits |= Bit(kind); }
    void Clear() { m_bits = 0; }
    bool Has(BoardWarning kind) const { return (m_bits & Bit(kind)) != 0; }
    bool Empty() const { return m_bits == 0; }
    // In the order of BOARD_WARNINGS.
    std::vector<BoardWarning> List() const;

private:
    static std::uint8_t Bit(BoardWarning kind) {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(kind));
    }
    std::uint8_t m_bits = 0;
};

struct BoardEntry {
    BoardRecord record{};    // received form
    Ipv4Address sender = 0;  // the address the reply came from
    // The interfaces it was heard on, in the order first heard (names; "" when unknown).
    std::vector<std::string> interfaces;
    std::vector<unsigned> interfaceIndexes;
    // How many boards answered with this entry's MAC: 1 unless ambiguous.
    std::size_t variants = 1;
    // Short texts for the user, empty when there is nothing to say; see BoardTable::Warnings.
    std::vector<std::string> warnings;
    BoardWarningKinds warningKinds;  // what the warnings are about

    bool Ambiguous() const { return variants > 1; }
    MacAddress Mac() const;
};

// What one reply did to the table.
enum class BoardChange {
    Added,         // a board not heard before (also the first reply of a new variant)
    NewInterface,  // a board heard before, now also on another interface
    Repeated,      // the same reply again: nothing changed
    NotKept,       // the table is full, or the reply is for another MAC than the one looked for
};

// What a scan found, keyed by MAC, in the order boards were first heard. Pure logic: no I/O.
class BoardTable {
public:
    // keepAtMost bounds the entries; replies past it are counted, not kept. onlyMac keeps just
    // the replies of one board, however many others answer (so that a flood of other MACs can
    // never push the board looked for out).
    explicit BoardTable(std::size_t keepAtMost = 65536, std::optional<MacAddress> onlyMac = {});

    struct Outcome {
        BoardChange change;
        std::size_t index = 0;  // the entry, unless NotKept
    };
    Outcome Add(const BoardRecord& record, const ReplySource& source);

    const std::vector<BoardEntry>& Entries() const { return m_entries; }
    std::size_t Size() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }
    // Distinct MACs among the entries: the boards that answered.
    std::size_t DistinctMacs() const { return m_firstOfMac.size(); }
    std::size_t NotKept() const { return m_notKept; }
    // Every entry carrying mac, in the order first heard (more than one when ambiguous).
    std::vector<const BoardEntry*> Find(const MacAddress& mac) const;

    // Fills each entry's warnings: the MAC's ambiguity, an address outside every subnet of the
    // interfaces the board was heard on, an address shared with another board or with this
    // computer, DHCP on with no address. computer is this computer's interface list.
    void ComputeWarnings(const std::vector<NetworkInterface>& computer);

private:
    std::size_t m_keepAtMost;
    std::optional<MacAddress> m_onlyMac;
    std::vector<BoardEntry> m_entries;
    static constexpr std::size_t NO_ENTRY = static_cast<std::size_t>(-1);
    // MAC (as a 48-bit number) to its first entry; each entry's next with the same MAC, or
    // NO_ENTRY, in m_nextOfMac (parallel to m_entries). Nearly every MAC has one entry, which
    // then costs no list of its own.
    std::unordered_map<std::uint64_t, std::size_t> m_firstOfMac;
    std::vector<std::size_t> m_nextOfMac;
    std::size_t m_notKept = 0;
};

// The text of the ambiguity warning: "2 boards answered with MAC 00-0A-1B-2C-3D-4E".
std::string AmbiguousMacText(std::size_t variants, const MacAddress& mac);

}  // namespace quorvane
