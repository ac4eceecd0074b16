// SPDX-License-Identifier: MIT
#include "cli/AddressProbe.h"

#include <algorithm>
#include <cerrno>

#include "core/network/ErrorText.h"

namespace quorvane::cli {

namespace {

constexpr const char* GRANT_TEXT =
    "grant it with 'sudo setcap cap_net_raw+ep $(command -v quorvane-cli)', or "
    "AmbientCapabilities=CAP_NET_RAW in the service";

// Keeps the order in which indexes first come and drops repeats and index 0: {0, 3, 5, 3} becomes
// {3, 5}, and a list of nothing but zeros stays empty.
void AddOnce(std::vector<unsigned>& list, unsigned index) {
    if (index != 0 && std::find(list.begin(), list.end(), index) == list.end()) {
        list.push_back(index);
    }
}

// Why the probe cannot run, or nothing when it can.
std::optional<std::string> Unavailable(const ProbeResult& result) {
    switch (result.status) {
        case ProbeResult::Status::Done:
            return std::nullopt;
        case ProbeResult::Status::NotPermitted:
            return "raw packets need CAP_NET_RAW (" + GetErrorText(result.error) + "); " +
                   GRANT_TEXT;
        case ProbeResult::Status::Failed:
            break;
    }
    return result.failure;
}

}  // namespace

ProbeVerdict ProbeAddresses(CliEnvironment& env, const ProbeOptions& options,
                            const std::vector<AddressToGive>& addresses,
                            const std::string& nothingDone) {
    ProbeVerdict verdict;
    // Sized before the early returns, so a caller may index holders by address even when nothing
    // was probed; each then reads as not held.
    verdict.holders.resize(addresses.size());
    if (options.skip || addresses.empty()) return verdict;
    std::optional<std::string> why;
    ProbeResult result;
    std::vector<ProbeRequest> requests;
    for (const AddressToGive& a : addresses) {
        // One address without an interface calls off the probe for all of them, since why is set
        // before the prober would run. With several such addresses the last one is named.
        if (a.interfaces.empty()) why = "no interface to probe " + AddressToText(a.address) + " on";
        for (const unsigned index : a.interfaces) requests.push_back({a.address, index});
    }
    // Without a prober, require alone decides: if it is not set the function returns in silence,
    // even when an interface was missing; if it is set, this reason replaces the one found above.
    if (!env.makeProber) {
        if (!options.require) return verdict;
        why = "this program was built without it";
    }
    if (!why) {
        result = env.makeProber()->Probe(requests);
        why = Unavailable(result);
    }
    if (why) {
        if (options.require) {
            ProgramError(env) << "the address probe cannot run: " << *why
                              << "; --require-probe: " << nothingDone << std::endl;
            verdict.stop = true;
        } else {
            ProgramError(env) << "address probe skipped: " << *why << std::endl;
        }
        return verdict;
    }
    verdict.probed = true;
    // The first answer, in the prober's order, that passes three tests names the holder: same
    // address, heard on an interface this address was probed on, not from an ignored board. All
    // addresses share one answer list, so each has to pick out its own.
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const AddressToGive& a = addresses[i];
        for (const ProbeAnswer& answer : result.answers) {
            if (answer.address != a.address ||
                std::find(a.interfaces.begin(), a.interfaces.end(), answer.interfaceIndex) ==
                    a.interfaces.end() ||
                std::find(a.ignored.begin(), a.ignored.end(), answer.mac) != a.ignored.end()) {
                continue;
            }
            verdict.holders[i] = answer.mac;
            break;
        }
    }
    return verdict;
}

std::vector<unsigned> ProbeInterfaces(const BoardEntry& board,
                                      const std::vector<ScanTarget>& targets,
                                      const std::vector<NetworkInterface>& computer) {
    std::vector<unsigned> interfaces;
    // Each source is used only if the one before gave no usable index. A board with the indexes
    // {0} adds nothing here, so the scan's targets decide, then the computer's interfaces. The
    // result may still be empty, and ProbeAddresses then reports that it cannot probe.
    for (const unsigned index : board.interfaceIndexes) AddOnce(interfaces, index);
    if (!interfaces.empty()) return interfaces;
    for (const ScanTarget& t : targets) AddOnce(interfaces, t.interfaceIndex);
    if (!interfaces.empty()) return interfaces;
    for (const NetworkInterface& own : BroadcastInterfaces(computer))
        AddOnce(interfaces, own.index);
    return interfaces;
}

std::string HeldText(Ipv4Address address, const MacAddress& holder) {
    return "the address " + AddressToText(address) + " is held by a host with MAC " +
           FormatMac(6, holder.data()) + " (it answers ARP for it)";
}

int ProbeConfigureAddress(CliEnvironment& env, const ProbeOptions& options, const BoardEntry& board,
                          const ConfigSettings& wanted, const std::vector<ScanTarget>& targets) {
    std::vector<AddressToGive> addresses;
    if (!wanted.dhcp && wanted.ipAddress != board.record.ipAddress) {
        std::vector<NetworkInterface> computer;
        if (env.listInterfaces) computer = env.listInterfaces().value_or(computer);
        addresses.push_back(
            {wanted.ipAddress, ProbeInterfaces(board, targets, computer), {board.Mac()}});
    }
    const ProbeVerdict verdict = ProbeAddresses(env, options, addresses, "nothing was sent");
    if (verdict.stop) return EXIT_USAGE;
    // holders is empty when no address was added, so the test on addresses has to come before
    // front().
    if (!addresses.empty() && verdict.holders.front()) {
        ProgramError(env) << "configure: "
                          << HeldText(addresses.front().address, *verdict.holders.front())
                          << "; nothing was sent" << std::endl;
        return EXIT_USAGE;
    }
    return EXIT_FOUND;
}

int ProbePlanAddresses(CliEnvironment& env, const ProbeOptions& options, PlanResolution& resolution,
                       const std::vector<ScanTarget>& targets) {
    if (options.skip) return EXIT_FOUND;
    std::vector<NetworkInterface> computer;
    if (env.listInterfaces) computer = env.listInterfaces().value_or(computer);
    std::vector<MacAddress> moved;
    for (const ResolvedRow& r : resolution.rows) {
        // Every found board is ignored, so that a plan can shift addresses along: if one board
        // goes from .10 to .11 and another from .11 to .12, the second still answers for .11 and
        // must not block the first.
        if (r.Found()) moved.push_back(r.board->Mac());
    }
    std::vector<AddressToGive> addresses;
    std::vector<const ResolvedRow*> rows;
    for (const ResolvedRow& r : resolution.rows) {
        if (!r.NeedsCommand() || r.wanted.dhcp || r.wanted.ipAddress == r.board->record.ipAddress) {
            continue;
        }
        // addresses and rows grow together, so holders[i] belongs to rows[i]. The row pointers
        // stay valid because only conflicts is changed below, not resolution.rows.
        addresses.push_back(
            {r.wanted.ipAddress, ProbeInterfaces(*r.board, targets, computer), moved});
        rows.push_back(&r);
    }
    const ProbeVerdict verdict = ProbeAddresses(env, options, addresses, "nothing was sent");
    if (verdict.stop) return EXIT_USAGE;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!verdict.holders[i]) continue;
        const std::size_t line = rows[i]->row->line;
        resolution.conflicts.push_back({{line},
                                        "line " + std::to_string(line) + ": " +
                                            HeldText(addresses[i].address, *verdict.holders[i])});
    }
    // Conflicts already in the list may name later lines than the probe's, so the whole list is
    // put in line order; being stable, the sort leaves a line's earlier conflicts ahead of the
    // probe's. Each conflict needs at least one line, as front() is read.
    std::stable_sort(resolution.conflicts.begin(), resolution.conflicts.end(),
                     [](const PlanConflict& a, const PlanConflict& b) {
                         return a.lines.front() < b.lines.front();
                     });
    return EXIT_FOUND;
}

}  // namespace quorvane::cli
