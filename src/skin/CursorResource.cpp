// SPDX-License-Identifier: MIT
#include "skin/CursorResource.h"

#include "skin/AppResources.h"

namespace quorvane {

// Maps a cursor number to a built-in cursor; an unknown number gives nullopt, not a substitute
// cursor.
std::optional<QCursor> LoadCursorResource(int resourceId) {
    switch (resourceId) {
        case IDC_POINTING_HAND:
            return AppResources::PointingHand();
        default:
            return std::nullopt;
    }
}

}  // namespace quorvane
