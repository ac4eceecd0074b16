// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "sim/BoardSet.h"
#include "sim/SerialServer.h"

namespace quorvane::sim {

// Where each board serves its serial line: its address, TCP port and baud rate.
std::vector<SerialBoard> SerialBoardsOf(const BoardSet& boards);

// The boards after each took a new address, as a DHCP lease renewed elsewhere gives one: each
// address moves up by the number of boards, so that no board lands on an address another board
// just left (a client of that board would reach the wrong one).
std::vector<SimBoard> MovedBoards(const BoardSet& boards);

}  // namespace quorvane::sim
