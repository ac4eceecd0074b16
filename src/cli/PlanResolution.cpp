// SPDX-License-Identifier: MIT
#include "cli/PlanResolution.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "core/wire/ConfigurationCommand.h"
#include "core/wire/TextField.h"

namespace quorvane::cli {

namespace {

// Pairs the plan's rows with scanned boards, checks the pairs against one another and puts the
// resulting commands in order. ResolvePlan has MatchRow pick a board for each row, works out
// current and wanted settings, then hands the rows to CheckAddresses, which adds address conflicts
// to the same result. SendOrder takes that result and judges a row's final address by HeldAfter,
// as CheckAddresses does, so the two agree on who moves where. Resolved rows point into the plan
// and the scan rather than copy them, so neither may change while the result is in use.
std::uint64_t MacKey(const std::uint8_t* mac) {
    std::uint64_t key = 0;
    for (int i = 0; i < 6; ++i) key = (key << 8) | mac[i];
    return key;
}

// Gives the serial number in UTF-8, the form PlanRow::serialNumber has. The keys of bySerial and
// the cross-check in MatchRow both come from here, so a board compares the same way under either
// plan key.
std::string SerialOf(const BoardRecord& record) {
    return Latin1ToUtf8(FieldBytes(record.serialNumber, ENET_SERIAL_LEN));
}

std::string LineList(const std::vector<std::size_t>& lines) {
    std::string text = lines.size() == 1 ? "line " : "lines ";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += i + 1 < lines.size() ? ", " : " and ";
        text += std::to_string(lines[i]);
    }
    return text;
}

// The address a board holds once the plan is through, 0 for none known: with DHCP it keeps a
// lease it has, and gets an unknown one when the plan turns DHCP on.
Ipv4Address HeldAfter(const ResolvedRow& r) {
    if (!r.wanted.dhcp) return r.wanted.ipAddress;
    // A board at a fixed address that is switched to DHCP yields 0. CheckAddresses then leaves it
    // out, while SendOrder still sees that it gives up its old address.
    return r.current.dhcp ? r.board->record.ipAddress : 0;
}

// Which board a row names, or why it names none that may be configured.
struct Match {
    const BoardEntry* board = nullptr;
    std::string refusal;
};

// A refusal does not clear the board: a refused row still has its settings compared and its
// address checked, so one run reports more of what is wrong. Neither member set means that no
// board answered. The first test that applies gives the refusal, with ambiguity ahead of type and
// type ahead of the serial number, because the later tests look at the first candidate only.
Match MatchRow(const Plan& plan, const PlanRow& row, const BoardTable& scan,
               const std::multimap<std::string, const BoardEntry*>& bySerial) {
    Match match;
    std::vector<const BoardEntry*> candidates;
    if (plan.key == PlanKey::Mac) {
        // Relies on the row having a MAC whenever the plan's key is Mac; an empty optional must
        // not get here.
        candidates = scan.Find(*row.mac);
    } else {
        const auto [from, to] = bySerial.equal_range(row.serialNumber);
        for (auto it = from; it != to; ++it) candidates.push_back(it->second);
    }
    if (candidates.empty()) return match;
    match.board = candidates.front();
    // Tells two kinds of serial number clash apart. Two entries with different MACs are two boards
    // sharing a serial number; two entries with one MAC leave a single element here and are
    // reported as an ambiguous MAC instead.
    std::set<std::uint64_t> macs;
    for (const BoardEntry* c : candidates) macs.insert(MacKey(c->record.mac));
    if (plan.key == PlanKey::Mac && candidates.size() > 1) {
        match.refusal = AmbiguousMacText(candidates.size(), *row.mac) +
                        ": which one is meant cannot be told";
    } else if (plan.key == PlanKey::SerialNumber && macs.size() > 1) {
        match.refusal = std::to_string(macs.size()) + " boards answered with serial number " +
                        row.serialNumber + ": which one is meant cannot be told";
    } else if (plan.key == PlanKey::SerialNumber && candidates.size() > 1) {
        match.refusal = AmbiguousMacText(candidates.size(), match.board->Mac()) +
                        ": which one is meant cannot be told";
    } else if (match.board->record.deviceType != ENET_DEVICE_TYPE) {
        match.refusal = "the board " + FormatMac(6, match.board->record.mac) + " is of type " +
                        std::to_string(match.board->record.deviceType) +
                        "; only boards of type " + std::to_string(ENET_DEVICE_TYPE) +
                        " may be configured";
    } else if (plan.key == PlanKey::Mac && !row.serialNumber.empty() &&
               row.serialNumber != SerialOf(match.board->record)) {
        match.refusal = "the board " + FormatMac(6, match.board->record.mac) +
                        " has serial number " + SerialOf(match.board->record) +
                        ", the plan says " + row.serialNumber;
    }
    return match;
}

void CheckAddresses(PlanResolution& result, const BoardTable& scan,
                    const std::vector<NetworkInterface>& computer) {
    // Filled from all rows before any address is judged, since a board may be named further down
    // the plan than the row that takes its address.
    std::set<std::uint64_t> planned;
    for (const ResolvedRow& r : result.rows) {
        if (r.Found()) planned.insert(MacKey(r.board->record.mac));
    }
    // The scan's boards by address, in scan order: one look-up per planned address, not a pass
    // over every board.
    std::multimap<Ipv4Address, const BoardEntry*> byAddress;
    for (const BoardEntry& e : scan.Entries()) byAddress.emplace(e.record.ipAddress, &e);
    std::map<Ipv4Address, std::vector<const ResolvedRow*>> holders;
    for (const ResolvedRow& r : result.rows) {
        if (!r.Found()) continue;
        if (const Ipv4Address held = HeldAfter(r); held != 0) holders[held].push_back(&r);
    }
    for (const auto& [address, rows] : holders) {
        // A copy: clang before 16 cannot capture a structured binding.
        const auto moves = [held = address](const ResolvedRow* r) {
            return r->board->record.ipAddress != held;
        };
        // An address that no planned board moves onto is passed over, so two boards that share one
        // already and keep it do not block the plan. Once a single board moves there, all planned
        // holders are counted.
        if (!std::any_of(rows.begin(), rows.end(), moves)) continue;
        const std::string text = AddressToText(address);
        std::set<std::uint64_t> boards;
        for (const ResolvedRow* r : rows) boards.insert(MacKey(r->board->record.mac));
        // Counts boards, not rows: two rows for one board give one MAC here and are reported by
        // ResolvePlan as naming the same board.
        if (boards.size() > 1) {
            std::vector<std::size_t> lines;
            for (const ResolvedRow* r : rows) lines.push_back(r->row->line);
            result.conflicts.push_back(
                {lines, LineList(lines) + ": " + std::to_string(boards.size()) +
                            " boards would hold the address " + text});
        }
        // Rows that bring their board to the address, without those whose board has it already.
        // The test above guarantees at least one, which LineList and the final sort by first line
        // need.
        std::vector<std::size_t> movers;
        for (const ResolvedRow* r : rows) {
            if (moves(r)) movers.push_back(r->row->line);
        }
        const auto [from, to] = byAddress.equal_range(address);
        for (auto it = from; it != to; ++it) {
            const BoardEntry& other = *it->second;
            // A planned board counts by the address it will hold, not by its present one. That
            // lets two planned boards swap addresses without a conflict.
            if (planned.count(MacKey(other.record.mac))) continue;
            result.conflicts.push_back({movers, LineList(movers) + ": the address " + text +
                                                    " is held by the board " +
                                                    FormatMac(6, other.record.mac) +
                                                    ", which is not in the plan"});
            // One outside holder is enough to stop the plan; more at the same address would only
            // repeat the message for the same rows.
            break;
        }
        for (const NetworkInterface& own : computer) {
            if (own.address != address) continue;
            result.conflicts.push_back({movers, LineList(movers) + ": the address " + text +
                                                    " is this computer's (" + own.name + ")"});
            break;
        }
    }
}

}  // namespace

// Problems are collected rather than ending the work at the first. A row whose board did not
// answer is no conflict: it is counted in notFound and keeps its place, so result.rows has the
// same indexes as plan.rows.
PlanResolution ResolvePlan(const Plan& plan, const BoardTable& scan,
                           const std::vector<NetworkInterface>& computer) {
    std::multimap<std::string, const BoardEntry*> bySerial;
    if (plan.key == PlanKey::SerialNumber) {
        for (const BoardEntry& e : scan.Entries()) bySerial.emplace(SerialOf(e.record), &e);
    }
    PlanResolution result;
    std::map<std::uint64_t, std::vector<std::size_t>> linesOfBoard;
    for (const PlanRow& row : plan.rows) {
        ResolvedRow resolved;
        resolved.row = &row;
        const Match match = MatchRow(plan, row, scan, bySerial);
        if (!match.refusal.empty()) {
            result.conflicts.push_back({{row.line}, "line " + std::to_string(row.line) + ": " +
                                                        match.refusal});
        }
        if (match.board) {
            resolved.board = match.board;
            resolved.current = SettingsOf(match.board->record);
            resolved.wanted = ApplyGiven(row.given, resolved.current);
            resolved.changes = CompareSettings(resolved.current, resolved.wanted, AllSettingFields());
            if (const auto why = UnsendableAddress(resolved.current, resolved.wanted)) {
                result.conflicts.push_back(
                    {{row.line}, "line " + std::to_string(row.line) + ": " + *why});
            }
            for (const auto& [field, problem] : row.unsendable) {
                const auto changes = [f = field](const SettingDifference& d) {
                    return d.field == f;
                };
                // Only a field that would change goes into the command, so a cell repeating the
                // board's present value passes.
                if (std::none_of(resolved.changes.begin(), resolved.changes.end(), changes))
                    continue;
                result.conflicts.push_back({{row.line},
                                            "line " + std::to_string(row.line) + ": column " +
                                                std::to_string(problem.column) + " (" +
                                                problem.columnName + "): " + problem.text +
                                                " It cannot be sent."});
            }
            linesOfBoard[MacKey(match.board->record.mac)].push_back(row.line);
        } else {
            ++result.notFound;
        }
        result.rows.push_back(std::move(resolved));
    }
    for (const auto& [key, lines] : linesOfBoard) {
        if (lines.size() < 2) continue;
        std::uint8_t mac[6];
        // Undoes MacKey, which put the first byte highest: i = 0 shifts by 40 bits, i = 5 by none,
        // and the cast drops the bytes above.
        for (int i = 0; i < 6; ++i) mac[i] = static_cast<std::uint8_t>(key >> (8 * (5 - i)));
        result.conflicts.push_back(
            {lines, LineList(lines) + " name the same board, " + FormatMac(6, mac)});
    }
    // Has to follow the loop: it keeps pointers to elements of result.rows, which further growth
    // could move, and it compares the final addresses of all rows.
    CheckAddresses(result, scan, computer);
    // Sorts by the first line concerned. Being stable, it leaves conflicts that start on the same
    // line in the order found: the row's own, then duplicate boards, then addresses.
    std::stable_sort(result.conflicts.begin(), result.conflicts.end(),
                     [](const PlanConflict& a, const PlanConflict& b) {
                         return a.lines.front() < b.lines.front();
                     });
    return result;
}

// Each row waits for at most one other, so following waitsFor gives a simple chain, which is sent
// from its far end. If row 0 takes the address row 1 leaves, and row 1 the one row 2 leaves, the
// chain {0, 1, 2} goes out as 2, 1, 0.
std::vector<std::size_t> SendOrder(const PlanResolution& resolution) {
    const auto& rows = resolution.rows;
    // Which row's board holds each address now and leaves it.
    std::map<Ipv4Address, std::size_t> leaving;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].NeedsCommand()) continue;
        const Ipv4Address now = rows[i].board->record.ipAddress;
        if (HeldAfter(rows[i]) != now) leaving.emplace(now, i);
    }
    // Row i waits for the row whose board leaves the address i takes.
    std::vector<std::optional<std::size_t>> waitsFor(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].NeedsCommand()) continue;
        const Ipv4Address held = HeldAfter(rows[i]);
        if (held == 0 || held == rows[i].board->record.ipAddress) continue;
        if (const auto it = leaving.find(held); it != leaving.end() && it->second != i) {
            waitsFor[i] = it->second;
        }
    }
    // Each row goes once the chain it waits on is out; a chain that comes back to itself is a
    // cycle, sent in plan order.
    std::vector<std::size_t> order;
    std::vector<char> placed(rows.size(), 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].NeedsCommand() || placed[i]) continue;
        std::vector<std::size_t> chain = {i};
        std::vector<char> onChain(rows.size(), 0);
        onChain[i] = 1;
        // The walk ends at a row that waits for none, at one whose awaited row is already in the
        // order, or on meeting its own chain again. Without the last test a swap would loop
        // forever.
        while (const auto next = waitsFor[chain.back()]) {
            if (placed[*next] || onChain[*next]) break;
            onChain[*next] = 1;
            chain.push_back(*next);
        }
        // The chain's end first: the cycle it ends in, if any, in plan order, then back along
        // the chain to row i.
        auto cycleStart = chain.end();
        // The cycle may start partway along the chain. If 0 waits for 2, 2 for 1 and 1 for 2, the
        // chain is {0, 2, 1} and the cycle starts at 2; sorted it is {1, 2}, and the order becomes
        // 1, 2, 0.
        if (const auto last = waitsFor[chain.back()]; last && onChain[*last]) {
            cycleStart = std::find(chain.begin(), chain.end(), *last);
        }
        // Copied out before the erase, which removes that part from the chain. With no cycle,
        // cycleStart is the end, so this is empty and the whole chain stays.
        std::vector<std::size_t> cycle(cycleStart, chain.end());
        std::sort(cycle.begin(), cycle.end());
        chain.erase(cycleStart, chain.end());
        std::reverse(chain.begin(), chain.end());
        for (const auto& part : {cycle, chain}) {
            for (const std::size_t r : part) {
                placed[r] = 1;
                order.push_back(r);
            }
        }
    }
    return order;
}

std::string ChangeText(const SettingDifference& change) {
    return std::string(change.field->key) + " " + change.before + " -> " + change.after;
}

}  // namespace quorvane::cli
