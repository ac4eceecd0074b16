// SPDX-License-Identifier: MIT
#include "CursorResource.h"

namespace quorvane {

std::optional<QCursor> LoadCursorResource(int resourceId) {
    switch (resourceId) {
        case IDC_POINTING_HAND:
            return QCursor(Qt::PointingHandCursor);
        default:
            return std::nullopt;
    }
}

}  // namespace quorvane
