// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace quorvane {

// The linear congruential generator the shaded faces are defined by: state starts at 1, each step
// sets state = state * 214013 + 2531011 (mod 2^32) and yields bits 16-30, 0 to 32767. Faces built
// in the same order from the same generator are identical on every run and every platform.
class ShadeRandom {
public:
    static constexpr int MAX_VALUE = 32767;

    int Next();

private:
    std::uint32_t m_state = 1;
};

}  // namespace quorvane
