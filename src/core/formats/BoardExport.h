// SPDX-License-Identifier: MIT
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "core/discovery/BoardTable.h"
#include "core/wire/BoardRecord.h"

namespace quorvane {

// The forms a list of boards is written in for scripts and spreadsheets.
enum class ExportFormat { Json, Csv };

// {"devices": [...]} with the keys of RecordToJson, the texts as they are, escaped by JSON's own
// rules; {"devices": []} for no board.
std::string FormatJson(const std::vector<BoardRecord>& devices);
// RFC 4180: a header row of the JSON keys, then a row per board; DSW as "On;Off;On;Off", an
// empty field for a null, control bytes and the backslash of texts as \xNN and \\ (as the
// table shows them), so that a row stays one line whatever a board sends. The header row alone
// for no board.
std::string FormatCsv(const std::vector<BoardRecord>& devices);

// A scan's board: RecordToJson's keys, then interfaces (names, first heard first) and warnings.
nlohmann::ordered_json BoardToJson(const BoardEntry& board);

// The same forms for a scan's boards, with the interfaces and warnings; written a few boards at
// a time (64 KiB), so that a large scan never holds the whole document. The stream's state
// tells whether it was written.
void WriteJson(std::ostream& out, const std::vector<BoardEntry>& boards);
void WriteCsv(std::ostream& out, const std::vector<BoardEntry>& boards);

std::string FormatExport(ExportFormat format, const std::vector<BoardRecord>& devices);

}  // namespace quorvane
