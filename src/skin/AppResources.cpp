// SPDX-License-Identifier: MIT
#include "skin/AppResources.h"

#include <QPixmap>

namespace quorvane {

// Turns resource numbers into Qt images read from built-in resource paths. BitmapPath only formats
// the number, so telling known bitmaps from unknown ones is left to the switch in Bitmap.
QString AppResources::BitmapPath(int id) {
    return QStringLiteral(":/quorvane/bitmap%1.png").arg(id);
}

QImage AppResources::Bitmap(int id) {
    switch (id) {
        case IDB_MAIN_BACKGROUND:
        case IDB_INFORMATION_BACKGROUND:
        case IDB_CONFIGURE_BACKGROUND:
            return QImage(BitmapPath(id));
        default:
            return {};
    }
}

QIcon AppResources::ProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48}) {
        icon.addFile(QStringLiteral(":/quorvane/icon128-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

QCursor AppResources::PointingHand() {
    // The hot spot is column 5 of the image's top row.
    return QCursor(QPixmap(QStringLiteral(":/quorvane/cursor%1.png").arg(IDC_POINTING_HAND)), 5, 0);
}

}  // namespace quorvane
