// SPDX-License-Identifier: MIT
#pragma once

namespace quorvane::lab {

// True inside the network lab: QUORVANE_IN_LAB=1, and no interfaces but lo and the lab's links
// (lan0 and lan0p; with two networks lan0 and lan1, or one lanNp in a board network).
// The variable alone could be set by mistake where a real interface is present; whatever
// broadcasts or answers on the any-address asks this first.
bool InsidePrivateLab();

}  // namespace quorvane::lab
