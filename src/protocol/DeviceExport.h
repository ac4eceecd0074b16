// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "protocol/EnetPacket.h"

namespace quorvane {

// The forms a list of boards is written in for scripts and spreadsheets.
enum class ExportFormat { Json, Csv };

// {"devices": [...]} with the keys of DeviceToJson, the texts as they are, escaped by JSON's own
// rules; {"devices": []} for no board.
std::string FormatJson(const std::vector<EnetPacket>& devices);
// RFC 4180: a header row of the JSON keys, then a row per device; DSW as "On;Off;On;Off", an
// empty field for a null. The header row alone for no board.
std::string FormatCsv(const std::vector<EnetPacket>& devices);

std::string FormatExport(ExportFormat format, const std::vector<EnetPacket>& devices);

}  // namespace quorvane
