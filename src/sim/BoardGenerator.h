// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <vector>

#include "sim/SimBoard.h"

namespace quorvane::sim {

// Type code of the generated boards that are not ZAQENET boards.
inline constexpr std::uint32_t SIM_UNKNOWN_TYPE = 202;
// Most boards one simulator emulates (MACs and serial numbers stay distinct far beyond it).
inline constexpr std::size_t SIM_MAX_BOARDS = 100000;
// The largest --boards file read: room for SIM_MAX_BOARDS boards in a scan's JSON form.
inline constexpr std::size_t SIM_MAX_BOARDS_FILE_BYTES = std::size_t{64} << 20;

// count boards with distinct MACs (02-51-56-xx-xx-xx, locally administered) and serial numbers;
// with unknownEvery K > 0, boards K, 2K, 3K... (counting from 1) are of SIM_UNKNOWN_TYPE.
std::vector<SimBoard> GenerateBoards(std::size_t count, std::size_t unknownEvery);

}  // namespace quorvane::sim
