// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/discovery/BoardTable.h"

namespace quorvane {

// The marker of a board with warnings, before each of its warnings.
inline constexpr const char* WARNING_MARKER = "!";

// "Active IP Address:", "192.168.1.50" and so on: every field of the Information dialog, in its
// order, the board's texts escaped; then where the reply came from.
std::vector<std::pair<std::string, std::string>> InformationRows(const BoardEntry& board);

// The rows as aligned lines, then the board's warnings: what the command line's info prints and
// the window's "Details..." box shows.
std::string FormatInformation(const BoardEntry& board);

// The interface names joined for a line: "eth0, wlan0".
std::string InterfaceList(const BoardEntry& board);

}  // namespace quorvane
