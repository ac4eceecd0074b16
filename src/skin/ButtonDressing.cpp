// SPDX-License-Identifier: MIT
#include "skin/ButtonDressing.h"

#include "skin/CursorResource.h"
#include "skin/FaceShader.h"
#include "skin/ShadeButton.h"
#include "skin/ShadeRandom.h"

namespace quorvane {

// Gives ShadeButtons the main window's look: DressMainButton builds the faces and then sets
// caption colours and cursor. The generator is passed by reference through each call, so the grain
// a button gets depends on how many values were drawn before it.
void DressMainButton(ShadeButton& button, ShadeRandom& random) {
    button.BuildFaces(SHADE_VERTICAL, 8, 10, 0, QColor(0, 0, 0), random);
    button.SetStateColor(BTNCOLOR_TEXT_NORMAL, QColor(0, 0, 0), true);
    button.SetStateColor(BTNCOLOR_TEXT_HOT, MAIN_BUTTON_TEXT_HOT, true);
    button.SetHoverCursor(IDC_POINTING_HAND, true);
}

void DressMainButtons(ShadeButton& scan, ShadeButton& information, ShadeButton& configure,
                      ShadeButton& exit, ShadeRandom& random) {
    // Pointers let the list refer to the caller's own buttons.
    for (ShadeButton* button : {&scan, &information, &configure, &exit}) {
        DressMainButton(*button, random);
    }
}

void DressMainButtons(ShadeButton& scan, ShadeButton& information, ShadeButton& configure,
                      ShadeButton& exit) {
    ShadeRandom random;
    DressMainButtons(scan, information, configure, exit, random);
}

}  // namespace quorvane
