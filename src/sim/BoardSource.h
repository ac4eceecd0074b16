// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "sim/SimBoard.h"
#include "sim/SimConfig.h"

namespace quorvane::sim {

// The boards the configuration asks for: generated (--count) or read from a {"devices": [...]}
// file (--boards), with --ignore-config and --ignore-config-for applied. Throws
// std::invalid_argument with a message that names the option at fault.
std::vector<SimBoard> LoadBoards(const SimConfig& config);

// The boards of a {"devices": [...]} document; throws std::invalid_argument naming the entry.
std::vector<SimBoard> BoardsFromJsonText(const std::string& text);

}  // namespace quorvane::sim
