// SPDX-License-Identifier: MIT
#pragma once

#include "core/wire/BoardRecord.h"

namespace quorvane::sim {

// One emulated board: what it reports (received form) and how it treats configuration commands.
struct SimBoard {
    BoardRecord record;
    bool ignoresConfig = false;
};

}  // namespace quorvane::sim
