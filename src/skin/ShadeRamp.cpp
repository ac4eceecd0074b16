// SPDX-License-Identifier: MIT
#include "skin/ShadeRamp.h"

#include <QColor>

#include "skin/DibSurface.h"

namespace quorvane {

namespace {

// Fills a surface's palette with the face ramp by running Mix for each channel of each entry.
unsigned Mix(unsigned s, unsigned f, unsigned l, unsigned k) {
    // The weights add up to 128 in both halves: with f 200, s 0 gives 198 at k 127 and l 255 gives
    // 200 at k 128.
    return k < 128 ? (s * (128 - k) + f * k) / 128 : (f * (255 - k) + l * (k - 127)) / 128;
}

}  // namespace

void WriteShadeRamp(DibSurface& surface, const QColor& shadow, const QColor& face,
                    const QColor& highlight) {
    for (unsigned k = 0; k < 256; ++k) {
        surface.SetPaletteEntry(
            static_cast<int>(k),
            static_cast<int>(Mix(shadow.red(), face.red(), highlight.red(), k)),
            static_cast<int>(Mix(shadow.green(), face.green(), highlight.green(), k)),
            static_cast<int>(Mix(shadow.blue(), face.blue(), highlight.blue(), k)));
    }
}

}  // namespace quorvane
