// SPDX-License-Identifier: MIT
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "protocol/EnetPacket.h"

namespace quorvane::cli {

enum class OutputFormat { Table, Json, Csv };

// Aligned columns for people: board texts escaped so that no byte a board sends can move the
// columns or forge a line.
std::string FormatTable(const std::vector<EnetPacket>& devices);

// --format NAME, with NAME one of choices (table, json, csv); the first is the default.
void AddFormatOption(CLI::App& command, OutputFormat& format, std::vector<std::string> choices);

// The table, or the export forms of the core (JSON, CSV).
std::string FormatDevices(OutputFormat format, const std::vector<EnetPacket>& devices);

}  // namespace quorvane::cli
