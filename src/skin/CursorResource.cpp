// SPDX-License-Identifier: MIT
#include "CursorResource.h"

#include "CAppResources.h"

namespace quorvane {

std::optional<QCursor> LoadCursorResource(int resourceId) {
    switch (resourceId) {
        case IDC_POINTING_HAND:
            return CAppResources::PointingHand();
        default:
            return std::nullopt;
    }
}

}  // namespace quorvane
