// SPDX-License-Identifier: MIT
#include "dialogs/DialogUnits.h"

namespace quorvane {

namespace {

// a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c) {
    // Widened before multiplying, so that the product cannot overflow an int.
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    // Division truncates towards zero, so half is added with the product's sign: 7 * 6 / 4 gives
    // (42 + 2) / 4 = 11, and -7 gives -11.
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

int DialogUnits::X(int units) { return MulDiv(units, BASE_X, 4); }

int DialogUnits::Y(int units) { return MulDiv(units, BASE_Y, 8); }

QRect DialogUnits::Rect(int x, int y, int width, int height) {
    const int left = X(x), top = Y(y);
    // At x 7 a width of 7 spans pixels 11 to 21, so it is 10 wide, though X(7) is 11.
    return QRect(left, top, X(x + width) - left, Y(y + height) - top);
}

QSize DialogUnits::Size(int width, int height) { return QSize(X(width), Y(height)); }

QFont DialogUnits::Font() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(FONT_PIXELS);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

}  // namespace quorvane
