// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/SettingFields.h"
#include "core/wire/BoardRecord.h"

namespace quorvane::cli {

// How a plan's rows name their boards.
enum class PlanKey { Mac, SerialNumber };

// One row of a plan: which board, and the values asked for it (empty cells keep the board's).
struct PlanRow {
    std::size_t line = 0;           // in the file, from 1
    std::optional<MacAddress> mac;  // with PlanKey::Mac
    // The serial number as written (UTF-8); with PlanKey::Mac it is a cross-check, when given.
    std::string serialNumber;
    GivenValues given;  // one per setting field, in table order

    bool AnyGiven() const;
};

struct Plan {
    PlanKey key = PlanKey::Mac;
    std::vector<PlanRow> rows;
    std::vector<std::string> ignoredColumns;  // header names that are no setting, in file order
};

// A cell, a row or the file at fault, and why. column 0: the whole row.
struct PlanProblem {
    std::size_t line = 0;
    std::size_t column = 0;
    std::string columnName;
    std::string text;
};

struct PlanReadResult {
    Plan plan;
    std::vector<PlanProblem> problems;  // every one found; the plan is usable only when empty
};

// Reads a plan: a header row naming mac or serial_number (or both: mac then identifies and
// serial_number must match the board) and any of the settings' JSON keys; every other column is
// ignored. Each non-empty cell is checked with configure's rule for its field.
PlanReadResult ReadPlan(std::string_view csv);

// "plan.csv:3: column 2 (ip_address): ..." as compilers name a place, so that editors jump to it.
std::string ProblemText(const std::string& file, const PlanProblem& problem);

// "MAC 00-0A-1B-2C-3D-4E" or "serial number QV00000001": how a row names its board.
std::string RowIdentity(const Plan& plan, const PlanRow& row);

}  // namespace quorvane::cli
