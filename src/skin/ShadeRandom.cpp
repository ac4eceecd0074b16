// SPDX-License-Identifier: MIT
#include "ShadeRandom.h"

namespace quorvane {

int CShadeRandom::Next() {
    m_state = m_state * 214013u + 2531011u;
    return static_cast<int>((m_state >> 16) & 0x7FFF);
}

}  // namespace quorvane
