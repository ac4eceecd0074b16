// SPDX-License-Identifier: MIT
#pragma once

class QColor;

namespace quorvane {

class DibSurface;

// Writes the 256-entry face ramp: entry 0 is the shadow colour, about 128 the face colour and 255
// the highlight colour, each channel interpolated in 1/128 steps with truncating division.
void WriteShadeRamp(DibSurface& surface, const QColor& shadow, const QColor& face,
                    const QColor& highlight);

}  // namespace quorvane
