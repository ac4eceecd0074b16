// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>

namespace quorvane {

class ShadeButton;
class ShadeRandom;

// Caption colour of a main-window button while lit or pressed.
inline constexpr QColor MAIN_BUTTON_TEXT_HOT(64, 98, 102);

// The main window's look for one button: a grained vertical ramp that lightens by 10 percent
// under the pointer, a black caption (MAIN_BUTTON_TEXT_HOT while lit or pressed) and the
// pointing hand. Needs the button at its final size.
void DressMainButton(ShadeButton& button, ShadeRandom& random);

// Dresses the main window's four buttons in this order from one generator, so that their
// grain is taken from successive stretches of its sequence.
void DressMainButtons(ShadeButton& scan, ShadeButton& information, ShadeButton& configure,
                      ShadeButton& exit, ShadeRandom& random);

// As above, from a generator that starts at its first value; the faces are then the same on
// every run for the same sizes and desktop colours.
void DressMainButtons(ShadeButton& scan, ShadeButton& information, ShadeButton& configure,
                      ShadeButton& exit);

}  // namespace quorvane
