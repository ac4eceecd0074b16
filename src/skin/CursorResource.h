// SPDX-License-Identifier: MIT
#pragma once

#include <QCursor>
#include <optional>

namespace quorvane {

// The pointing hand shown over the main window's buttons.
inline constexpr int IDC_POINTING_HAND = 158;

// The program's cursor resource with this identifier, or nothing when there is none.
std::optional<QCursor> LoadCursorResource(int resourceId);

}  // namespace quorvane
