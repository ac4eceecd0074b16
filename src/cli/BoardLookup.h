// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/discovery/BoardTable.h"
#include "core/formats/BoardInformation.h"
#include "core/wire/BoardRecord.h"

namespace quorvane::cli {

// Boards that answered with one MAC, side by side: a column of values per board.
std::string FormatSideBySide(const std::vector<const BoardEntry*>& boards);

}  // namespace quorvane::cli
