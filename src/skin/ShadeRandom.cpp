// SPDX-License-Identifier: MIT
#include "skin/ShadeRandom.h"

namespace quorvane {

// Steps the generator and returns its new value, 41 at first.
int ShadeRandom::Next() {
    m_state = m_state * 214013u + 2531011u;
    return static_cast<int>((m_state >> 16) & 0x7FFF);
}

}  // namespace quorvane
