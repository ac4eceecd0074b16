// SPDX-License-Identifier: MIT
#pragma once

#include <QCursor>
#include <QIcon>
#include <QImage>

namespace quorvane {

inline constexpr int IDB_MAIN_BACKGROUND = 164;
inline constexpr int IDB_INFORMATION_BACKGROUND = 161;
inline constexpr int IDB_CONFIGURE_BACKGROUND = 162;
inline constexpr int IDI_PROGRAM = 128;
inline constexpr int IDC_POINTING_HAND = 158;  // shown over the main window's buttons

// The images built into the program, by their resource numbers.
class AppResources {
public:
    // Background bitmap 161, 162 or 164; a null image for any other number.
    static QImage Bitmap(int id);
    // Icon 128 in its three sizes.
    static QIcon ProgramIcon();
    // Cursor IDC_POINTING_HAND, with its hot spot on the fingertip.
    static QCursor PointingHand();
    // Where the resource system holds bitmap id (for tools that read the file itself).
    static QString BitmapPath(int id);
};

}  // namespace quorvane
