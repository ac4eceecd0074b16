// SPDX-License-Identifier: MIT
#include "core/discovery/BoardWatch.h"

#include <algorithm>
#include <set>

namespace quorvane {

const char* WatchEventName(WatchEvent::Kind kind) {
    switch (kind) {
        case WatchEvent::Kind::Appeared:
            return "appeared";
        case WatchEvent::Kind::Changed:
            return "changed";
        case WatchEvent::Kind::Gone:
            break;
    }
    return "gone";
}

BoardWatch::BoardWatch(CompareFields compare, std::size_t goneAfter)
    : m_compare(compare), m_goneAfter(std::max<std::size_t>(goneAfter, 1)) {}

std::vector<WatchEvent> BoardWatch::Update(const BoardTable& scan) {
    std::vector<WatchEvent> appeared, changed, gone;
    std::set<std::uint64_t> heard;
    for (const BoardEntry& entry : scan.Entries()) {
        const std::uint64_t key = MacKey(entry.record.mac);
        if (!heard.insert(key).second) continue;  // a later variant of a MAC already taken
        const auto found = m_boards.find(key);
        if (found == m_boards.end()) {
            m_boards[key] = {entry.record, 0, m_nextOrder++};
            appeared.push_back({WatchEvent::Kind::Appeared, entry.record, {}});
            continue;
        }
        Known& known = found->second;
        known.missed = 0;
        std::vector<FieldChange> changes = m_compare(known.record, entry.record);
        known.record = entry.record;
        if (!changes.empty()) {
            changed.push_back({WatchEvent::Kind::Changed, entry.record, std::move(changes)});
        }
    }
    std::vector<std::pair<std::uint64_t, std::uint64_t>> leaving;  // (order, key)
    for (auto& [key, known] : m_boards) {
        if (heard.count(key) != 0) continue;
        if (++known.missed >= m_goneAfter) leaving.emplace_back(known.order, key);
    }
    std::sort(leaving.begin(), leaving.end());
    for (const auto& [order, key] : leaving) {
        gone.push_back({WatchEvent::Kind::Gone, m_boards[key].record, {}});
        m_boards.erase(key);
    }
    std::vector<WatchEvent> events = std::move(appeared);
    for (auto* group : {&changed, &gone}) {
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
