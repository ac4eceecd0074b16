// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "core/discovery/BoardTable.h"
#include "core/discovery/ScanTarget.h"

namespace quorvane {

// Where a command about one board goes (a configuration and the rescan that checks it), out of
// the targets of the scan that found the board. A command reaches a board through the network it
// was heard on:
// - a target through a named interface is kept when the board was heard on that interface,
//   whatever its address (the limited broadcast, a directed broadcast, one board's address);
// - a target the system routes (no interface) is kept: the system's route reached the board;
// - when that leaves nothing (heard on an interface the scan sent nothing through, or the system
//   did not say where the reply arrived), the command goes where the scan went.
// Order and duplicates follow the scan's targets. CLI configure, plan apply and the window's
// Configure all route through this.
std::vector<ScanTarget> RouteCommand(const BoardEntry& board,
                                     const std::vector<ScanTarget>& scanTargets);

}  // namespace quorvane
