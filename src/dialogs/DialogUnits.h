// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QRect>

namespace quorvane {

// Dialog units in pixels. The windows are laid out in the units of an 8-point font whose base
// units are 6 x 13 pixels: a horizontal unit is a quarter of 6, a vertical one an eighth of 13,
// and each coordinate is rounded to the nearest pixel.
class DialogUnits {
public:
    static constexpr int BASE_X = 6;
    static constexpr int BASE_Y = 13;

    static int X(int units);
    static int Y(int units);
    // A rectangle in dialog units: its corners are mapped, so that neighbours share their edges.
    static QRect Rect(int x, int y, int width, int height);
    static QSize Size(int width, int height);

    // The font the dialogs are laid out for: DejaVu Sans (fonts-dejavu-core), at a pixel size at
    // which every caption fits the rectangle the layout gives it.
    static QFont Font();
    static constexpr int FONT_PIXELS = 9;
};

}  // namespace quorvane
