// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

namespace quorvane::testing {

// The desktop colours the button tests set, and a backdrop no button paints.
inline const QColor SHADOW(128, 128, 128);
inline const QColor FACE(212, 208, 200);
inline const QColor HIGHLIGHT(255, 255, 255);
inline const QColor BACKDROP(255, 0, 255);

// A move as the window system delivers it, with the buttons held during the move.
inline void Move(QWidget* w, QPoint local, Qt::MouseButtons held = Qt::NoButton) {
    QMouseEvent move(QEvent::MouseMove, local, w->mapToGlobal(local), Qt::NoButton, held,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// What the widget paints, over the backdrop.
inline QImage Render(QWidget* w) {
    QImage image(w->size(), QImage::Format_ARGB32);
    image.fill(BACKDROP);
    w->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

inline int Count(const QImage& image, const QColor& color) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            n += image.pixel(x, y) == color.rgb();
        }
    }
    return n;
}

}  // namespace quorvane::testing
