// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "core/discovery/BoardTable.h"
#include "core/wire/BoardRecord.h"

namespace quorvane {

// How one board reads in the activity log: its line, the same fields in words for a screen
// reader, and what the line cannot hold (where the board was heard, what is wrong with it).
// Made from the record (received form) or the board table's entry, never parsed back from a line.
class BoardLine {
public:
    // Label, two tabs, serial number, tab, MAC text, tab, device name; the board's texts escaped
    // so that none of its bytes can add a column or a line.
    static std::string Text(const BoardRecord& record);
    // The line of an ambiguous MAC's entry ends in its conflict, after "  (!) "; any other reads
    // as Text.
    static std::string MarkedText(const BoardEntry& board);
    // "ZAQENET, serial number ZQ24000017, MAC 00-50-C2-3A-7F-01, name Boiler room"; an empty
    // field reads "no serial number", "no name".
    static std::string Words(const BoardRecord& record);
    // "Heard on lan0, lan1" and then each warning, a line each; empty when there is neither.
    static std::string Notes(const BoardEntry& board);

    // Ahead of the conflict on an ambiguous board's line.
    static constexpr const char* AMBIGUOUS_MARK = "  (!) ";
};

}  // namespace quorvane
