// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/PlanFile.h"
#include "cli/SettingFields.h"
#include "core/discovery/BoardTable.h"
#include "core/network/NetworkInterface.h"

namespace quorvane::cli {

// A row matched against a scan: its board (nothing when none answered), the settings it has and
// the settings the plan asks of it.
struct ResolvedRow {
    const PlanRow* row = nullptr;
    const BoardEntry* board = nullptr;
    ConfigSettings current;
    ConfigSettings wanted;
    std::vector<SettingDifference> changes;  // what the command would change, in table order

    bool Found() const { return board != nullptr; }
    bool NeedsCommand() const { return Found() && !changes.empty(); }
};

// Why the plan cannot be sent, and the rows (by line) it concerns.
struct PlanConflict {
    std::vector<std::size_t> lines;
    std::string text;
};

struct PlanResolution {
    std::vector<ResolvedRow> rows;  // in plan order
    std::vector<PlanConflict> conflicts;  // the plan may be sent only when empty
    std::size_t notFound = 0;
};

// Matches each row with the board of the scan it names and checks the plan as a whole: two rows
// naming one board, two boards that would hold one address, a planned address already held by a
// board outside the plan or by this computer (computer), a board that is ambiguous (two boards
// with its MAC or serial number), a board of another type than 201, a serial number that is not
// the board's. plan and scan must outlive the result.
PlanResolution ResolvePlan(const Plan& plan, const BoardTable& scan,
                           const std::vector<NetworkInterface>& computer);

// The rows that need a command (indexes into resolution.rows) in the order to send them: a
// board that moves onto an address another planned board leaves goes after that board, so that
// the two never share it while both obey; rows otherwise, and in a cycle (two boards swapping
// addresses), in plan order.
std::vector<std::size_t> SendOrder(const PlanResolution& resolution);

// "ip_address 10.0.0.7 -> 10.20.1.7", the keys of the plan's columns.
std::string ChangeText(const SettingDifference& change);

}  // namespace quorvane::cli
