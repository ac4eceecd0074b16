// SPDX-License-Identifier: MIT
#include "core/discovery/BoardWatch.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace quorvane {

// Turns successive scans into events by keeping the boards heard so far in one map keyed by MAC.
// Update walks the scan first, adding new boards and collecting changes and conflicts, then ages
// each board the scan did not hear until it is reported gone and erased. The map is carried from
// one call to the next, so scans must be passed in the order they were made, and an empty scan
// counts as a miss for each known board. PresentBoards reads the same map without altering it.
const char* WatchEventName(WatchEvent::Kind kind) {
    switch (kind) {
        case WatchEvent::Kind::Appeared:
            return "appeared";
        case WatchEvent::Kind::Changed:
            return "changed";
        case WatchEvent::Kind::Gone:
            return "gone";
        case WatchEvent::Kind::Conflict:
            break;
    }
    return "conflict";
}

BoardWatch::BoardWatch(CompareFields compare, std::size_t goneAfter)
    : m_compare(compare), m_goneAfter(std::max<std::size_t>(goneAfter, 1)) {}

std::vector<WatchEvent> BoardWatch::Update(const BoardTable& scan) {
    std::vector<WatchEvent> appeared, changed, gone, conflicts;
    std::set<std::uint64_t> heard;
    for (const BoardEntry& entry : scan.Entries()) {
        const std::uint64_t key = MacKey(entry.record.mac);
        if (!heard.insert(key).second) continue;  // a later variant of a MAC already taken
        // Variants that differ in what they report: one board heard from two senders (two
        // paths to one network) is no conflict, its reply is the same.
        std::vector<const BoardEntry*> variants;
        for (const BoardEntry* v : scan.Find(entry.Mac())) {
            const auto same = [v](const BoardEntry* w) {
                return std::memcmp(&w->record, &v->record, sizeof v->record) == 0;
            };
            // Each reply is compared with all variants picked so far, not just the last, so
            // replies A, B, A give two variants.
            if (std::none_of(variants.begin(), variants.end(), same)) variants.push_back(v);
        }
        const auto found = m_boards.find(key);
        if (found == m_boards.end()) {
            // Order numbers are not reused: a board that went and comes back gets a new one and
            // appears again.
            m_boards[key] = {entry.record, 0, m_nextOrder++};
            appeared.push_back({WatchEvent::Kind::Appeared, entry.record, {}, {}});
        }
        Known& known = m_boards[key];
        known.missed = 0;
        if (variants.size() > 1) {
            if (!known.conflicted) {
                WatchEvent conflict{WatchEvent::Kind::Conflict, entry.record, {}, {}};
                for (const BoardEntry* v : variants) conflict.variants.push_back(v->record);
                conflicts.push_back(std::move(conflict));
            }
            known.conflicted = true;
            continue;
        }
        known.conflicted = false;
        // found dates from before the insert, and inserting into a std::map leaves end() valid, so
        // this still singles out a board that has just appeared.
        if (found == m_boards.end()) continue;
        std::vector<FieldChange> changes = m_compare(known.record, entry.record);
        known.record = entry.record;
        if (!changes.empty()) {
            changed.push_back({WatchEvent::Kind::Changed, entry.record, std::move(changes), {}});
        }
    }
    std::vector<std::pair<std::uint64_t, std::uint64_t>> leaving;  // (order, key)
    for (auto& [key, known] : m_boards) {
        if (heard.count(key) != 0) continue;
        // With goneAfter 3, a board missing from three scans in a row counts 1, 2, 3 and leaves on
        // the third; being heard in between sets the count back to 0.
        if (++known.missed >= m_goneAfter) leaving.emplace_back(known.order, key);
    }
    // The map runs by MAC, so the order first heard has to be restored by sorting.
    std::sort(leaving.begin(), leaving.end());
    for (const auto& [order, key] : leaving) {
        gone.push_back({WatchEvent::Kind::Gone, m_boards[key].record, {}, {}});
        m_boards.erase(key);
    }
    std::vector<WatchEvent> events = std::move(appeared);
    for (auto* group : {&changed, &gone, &conflicts}) {
        for (WatchEvent& e : *group) events.push_back(std::move(e));
    }
    return events;
}

std::vector<BoardRecord> BoardWatch::PresentBoards() const {
    std::vector<std::pair<std::uint64_t, BoardRecord>> ordered;
    for (const auto& [key, known] : m_boards) ordered.emplace_back(known.order, known.record);
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<BoardRecord> boards;
    for (const auto& [order, record] : ordered) boards.push_back(record);
    return boards;
}

}  // namespace quorvane
