// SPDX-License-Identifier: MIT
#pragma once

#include "protocol/EnetPacket.h"

namespace quorvane::sim {

// One emulated board: what it reports (received form) and how it treats configuration commands.
struct SimBoard {
    EnetPacket record;
    bool ignoresConfig = false;
};

}  // namespace quorvane::sim
