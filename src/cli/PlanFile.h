// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/SettingFields.h"
#include "core/wire/BoardRecord.h"

namespace quorvane::cli {

// How a plan's rows name their boards.
enum class PlanKey { Mac, SerialNumber };

// A cell, a row or the file at fault, and why. column 0: the whole row.
struct PlanProblem {
    std::size_t line = 0;
    std::size_t column = 0;
    std::string columnName;
    std::string text;
};

// One row of a plan: which board, and the values asked for it (empty cells keep the board's).
struct PlanRow {
    std::size_t line = 0;           // in the file, from 1
    std::optional<MacAddress> mac;  // with PlanKey::Mac
    // The serial number as written (UTF-8); with PlanKey::Mac it is a cross-check, when given.
    std::string serialNumber;
    GivenValues given;  // one per setting field, in table order
    // Cells that may stand while the board already holds their value but cannot be sent: a
    // name with a control byte, as a scan's CSV writes a board's.
    std::vector<std::pair<const SettingField*, PlanProblem>> unsendable;

    bool AnyGiven() const;
};

struct Plan {
    PlanKey key = PlanKey::Mac;
    std::vector<PlanRow> rows;
    std::vector<std::string> ignoredColumns;  // header names that are no setting, in file order
};

struct PlanReadResult {
    Plan plan;
    std::vector<PlanProblem> problems;  // every one found; the plan is usable only when empty
};

// The most rows a plan may have: what a plan costs in memory grows with its rows, and a file with
// more is refused at the first row past it rather than read whole.
inline constexpr std::size_t PLAN_MAX_ROWS = 100'000;

// Reads a plan, a record at a time: a header row naming mac or serial_number (or both: mac then
// identifies and serial_number must match the board) and any of the settings' JSON keys; every
// other column is ignored. Each non-empty cell is checked with configure's rule for its field.
// Text cells (serial_number, device_name) read back as a scan's CSV writes them: \\ is a
// backslash and \xNN the byte NN, so a scan's CSV used as a plan gives each board its own
// bytes. dhcp takes on, off, true or false in any case, as spreadsheets write them.
PlanReadResult ReadPlan(std::istream& csv);
PlanReadResult ReadPlan(std::string_view csv);

// "plan.csv:3: column 2 (ip_address): ..." as compilers name a place, so that editors jump to it.
std::string ProblemText(const std::string& file, const PlanProblem& problem);

// "MAC 00-0A-1B-2C-3D-4E" or "serial number QV00000001": how a row names its board.
std::string RowIdentity(const Plan& plan, const PlanRow& row);

}  // namespace quorvane::cli
