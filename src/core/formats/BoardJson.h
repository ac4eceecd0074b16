// SPDX-License-Identifier: MIT
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/wire/BoardRecord.h"

namespace quorvane {

// A board's record (received form) as the CLI prints it and the simulator reads it: the keys and
// values of BoardFields (core/formats/BoardFields.h) in its order.
nlohmann::ordered_json RecordToJson(const BoardRecord& record);

// The inverse, for the simulator: label and baud are derived and ignored, so that a file with
// the padded label or the rate as a text reads too. Throws
// std::invalid_argument naming the key that is missing or wrong (a text too long for its field,
// an address that is not dotted IPv4, a MAC that is not six hex pairs).
BoardRecord RecordFromJson(const nlohmann::json& device);

// {"devices": [...]} both ways.
nlohmann::ordered_json RecordsToJson(const std::vector<BoardRecord>& records);
std::vector<BoardRecord> RecordsFromJson(const nlohmann::json& document);

// The column names of the CSV and JSON forms, in order.
const std::vector<std::string>& RecordFieldNames();

}  // namespace quorvane
