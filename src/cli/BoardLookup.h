// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/discovery/BoardTable.h"
#include "core/wire/BoardRecord.h"

namespace quorvane::cli {

// "Active IP Address:", "192.168.1.50" and so on: every field of the Information dialog, in its
// order, the board's texts escaped; then where the reply came from.
std::vector<std::pair<std::string, std::string>> InformationRows(const BoardEntry& board);

// The rows as aligned lines, then the board's warnings.
std::string FormatInformation(const BoardEntry& board);

// Boards that answered with one MAC, side by side: a column of values per board.
std::string FormatSideBySide(const std::vector<const BoardEntry*>& boards);

}  // namespace quorvane::cli
