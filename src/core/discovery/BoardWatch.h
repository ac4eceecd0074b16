// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/discovery/BoardTable.h"
#include "core/wire/BoardRecord.h"

namespace quorvane {

// One field of a board that differs between two scans, under its JSON key.
struct FieldChange {
    std::string key;
    nlohmann::ordered_json from;
    nlohmann::ordered_json to;
};

// The fields in which after differs from before: formats' ChangedFields, which compares them in
// the form a file shows them (a text up to its first NUL, DHCP as on or off).
using CompareFields = std::vector<FieldChange> (*)(const BoardRecord& before,
                                                   const BoardRecord& after);

struct WatchEvent {
    // Conflict: several boards began answering with one MAC (a clone, a forged reply).
    enum class Kind { Appeared, Changed, Gone, Conflict };
    Kind kind;
    BoardRecord record{};  // received form: as last heard (Gone: as last heard before it went)
    std::vector<FieldChange> changes;  // Changed only
    std::vector<BoardRecord> variants;  // Conflict only: each reply the MAC was heard with
};

// "appeared", "changed", "gone", "conflict"
const char* WatchEventName(WatchEvent::Kind kind);

// What changes from one scan to the next, board by board (by MAC). A board is gone once it has
// missed goneAfter scans in a row, so that one lost reply does not make it leave and come back.
// Pure logic: scans in, events out.
class BoardWatch {
public:
    explicit BoardWatch(CompareFields compare, std::size_t goneAfter = 3);

    // The events one scan causes: boards appeared, changed (compared with their last reply) and
    // gone, in that order, each group in the order of the scan (gone: in the order first heard),
    // then conflicts. A MAC that several boards answer with (replies that differ) is one
    // conflict event when that starts, and no change while it lasts (which reply comes first is
    // chance, not a change); once one board answers with it again, changes count from what it
    // reports.
    std::vector<WatchEvent> Update(const BoardTable& scan);

    // The boards present (not gone), by MAC.
    std::size_t Present() const { return m_boards.size(); }
    std::vector<BoardRecord> PresentBoards() const;

private:
    struct Known {
        BoardRecord record;
        std::size_t missed = 0;
        std::uint64_t order = 0;  // when first heard
        bool conflicted = false;  // several boards answered with the MAC in the last scan heard
    };
    CompareFields m_compare;
    std::size_t m_goneAfter;
    std::map<std::uint64_t, Known> m_boards;  // by MAC as a 48-bit number
    std::uint64_t m_nextOrder = 0;
};

}  // namespace quorvane
