// SPDX-License-Identifier: MIT
#pragma once

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "core/discovery/BoardTable.h"
#include "core/formats/BoardInformation.h"

namespace quorvane::cli {

enum class OutputFormat { Table, Json, Csv };

// Aligned columns for people: board texts escaped so that no byte a board sends can move the
// columns or forge a line; the interfaces each board was heard on. When a board has warnings a
// marker column leads and a footnote per warning follows the table. tcp, when given, holds a
// last column, "TCP", a text per board.
std::string FormatTable(const std::vector<BoardEntry>& boards,
                        const std::vector<std::string>* tcp = nullptr);
// Records alone: where they were heard is not known.
std::string FormatTable(const std::vector<BoardRecord>& records);

// --format NAME, with NAME one of choices (table, json, csv); the first is the default.
void AddFormatOption(CLI::App& command, OutputFormat& format, std::vector<std::string> choices);

// The table, or the export forms of the core (JSON, CSV), streamed a few boards at a time.
void WriteBoards(std::ostream& out, OutputFormat format, const std::vector<BoardEntry>& boards);

}  // namespace quorvane::cli
