// SPDX-License-Identifier: MIT
#pragma once

#include "EnetPacket.h"

namespace quorvane::sim {

// One emulated board: what it reports (received form) and how it treats configuration commands.
struct SimBoard {
    ENET_PACKET record;
    bool ignoresConfig = false;
};

}  // namespace quorvane::sim
