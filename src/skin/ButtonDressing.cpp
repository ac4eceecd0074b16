// SPDX-License-Identifier: MIT
#include "ButtonDressing.h"

#include "CursorResource.h"
#include "FaceShader.h"
#include "ShadeButton.h"
#include "ShadeRandom.h"

namespace quorvane {

void DressMainButton(CShadeButton& button, CShadeRandom& random) {
    button.BuildFaces(SHADE_VERTICAL, 8, 10, 0, QColor(0, 0, 0), random);
    button.SetStateColor(BTNCOLOR_TEXT_NORMAL, QColor(0, 0, 0), true);
    button.SetStateColor(BTNCOLOR_TEXT_HOT, MAIN_BUTTON_TEXT_HOT, true);
    button.SetHoverCursor(IDC_POINTING_HAND, true);
}

void DressMainButtons(CShadeButton& scan, CShadeButton& information, CShadeButton& configure,
                      CShadeButton& exit, CShadeRandom& random) {
    for (CShadeButton* button : {&scan, &information, &configure, &exit}) {
        DressMainButton(*button, random);
    }
}

void DressMainButtons(CShadeButton& scan, CShadeButton& information, CShadeButton& configure,
                      CShadeButton& exit) {
    CShadeRandom random;
    DressMainButtons(scan, information, configure, exit, random);
}

}  // namespace quorvane
