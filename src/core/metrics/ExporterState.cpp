// SPDX-License-Identifier: MIT
#include "core/metrics/ExporterState.h"

#include <unordered_set>

namespace quorvane {

// Folds each scan into a map of boards by MAC and into running totals. Update refreshes the boards
// that were heard, then ages or erases the silent ones, and only then attaches TCP and plan
// results, so these reach only boards still kept. A goneAfter of 0 is stored as 1, which takes a
// board down on its first missed scan.
ExporterState::ExporterState(std::size_t goneAfter, Duration forgetAfter)
    : m_goneAfter(goneAfter == 0 ? 1 : goneAfter), m_forgetAfter(forgetAfter) {}

void ExporterState::Update(const BoardTable& scan, const ScanFigures& figures, const ScanTime& time,
                           const std::optional<PlanCheck>& plan,
                           const std::optional<std::vector<TcpReach>>& tcp) {
    ++m_scans;
    if (figures.failed) ++m_failedScans;
    m_replies += figures.replies;
    m_dropped += figures.dropped;
    m_lastDuration = figures.durationSeconds;

    std::unordered_set<std::uint64_t> heard;
    heard.reserve(scan.DistinctMacs());
    for (const BoardEntry& entry : scan.Entries()) {
        const std::uint64_t key = MacKey(entry.record.mac);
        // The first entry of a MAC stands for it; the others are its variants.
        if (!heard.insert(key).second) continue;
        ExportedBoard& board = m_boards[key];
        board.entry = entry;
        board.up = true;
        board.missed = 0;
        board.lastSeen = time.wall;
    }
    for (auto it = m_boards.begin(); it != m_boards.end();) {
        ExportedBoard& board = it->second;
        // Both results belong to a single scan, so they are cleared here and stay empty unless
        // this scan's probe or plan names the board.
        board.matchesPlan.reset();
        board.tcp.reset();
        if (heard.count(it->first) == 0) {
            ++board.missed;
            // With goneAfter 3, the third miss in a row takes the board down. Testing up keeps
            // later misses from moving downSince, from which forgetAfter is measured.
            if (board.up && board.missed >= m_goneAfter) {
                board.up = false;
                board.downSince = time.steady;
            }
            if (!board.up && time.steady - board.downSince >= m_forgetAfter) {
                it = m_boards.erase(it);
                continue;
            }
        }
        ++it;
    }

    m_hasTcp = tcp.has_value();
    if (tcp) {
        for (const TcpReach& reach : *tcp) {
            const auto found = m_boards.find(MacKey(reach.mac.data()));
            if (found != m_boards.end()) found->second.tcp = reach;
        }
    }
    m_hasPlan = plan.has_value();
    m_planMissing = plan ? plan->missing : 0;
    if (!plan) return;
    for (const auto& [mac, matches] : plan->matches) {
        const auto found = m_boards.find(MacKey(mac.data()));
        if (found != m_boards.end()) found->second.matchesPlan = matches;
    }
}

}  // namespace quorvane
