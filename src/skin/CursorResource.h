// SPDX-License-Identifier: MIT
#pragma once

#include <QCursor>
#include <optional>

#include "skin/AppResources.h"

namespace quorvane {

// The program's cursor resource with this identifier, or nothing when there is none.
std::optional<QCursor> LoadCursorResource(int resourceId);

}  // namespace quorvane
