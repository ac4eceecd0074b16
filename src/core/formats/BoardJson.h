// SPDX-License-Identifier: MIT
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/wire/BoardRecord.h"

namespace quorvane {

// A device record (received form) as the CLI prints it and the simulator reads it:
// mac, device_type, label ("ZAQENET" or "Unknown"), serial_number, device_name, ip_address,
// subnet_mask, gateway, dhcp, firmware_version, firmware_date, dsw (four bools, DSW1 first),
// tcp_port, baud_code, baud (the rate as a number, null for a code outside the table).
// Text fields are the field's bytes up to the first NUL, as ISO-8859-1 characters.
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
