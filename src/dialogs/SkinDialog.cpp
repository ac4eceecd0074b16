// SPDX-License-Identifier: MIT
#include "dialogs/SkinDialog.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "dialogs/DialogUnits.h"
#include "skin/AppResources.h"
#include "skin/KeyboardCues.h"

namespace quorvane {

// Draws a bitmap as the background of a frameless window, cuts the key colour out of the window's
// shape and lets a left press drag it. SetBitmap keeps the converted pixels twice: the mask is
// computed from m_bitmap, the painting uses m_pixmap. UpdateMask runs again when the bitmap, the
// key or, with a key set, the window size changes, so the shape follows all three. A drag is
// offered to the window system first; m_dragOffset is set only when that is declined, and the move
// handler acts on it alone.
SkinDialog::SkinDialog(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags | Qt::FramelessWindowHint) {
    setFont(DialogUnits::Font());
    new KeyboardCues(this);
    // Labels draw on the bitmap, not on the theme's window colour, so their ink is fixed.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
}

bool SkinDialog::SetBitmap(int resourceId) { return SetBitmap(AppResources::Bitmap(resourceId)); }

bool SkinDialog::SetBitmap(const QImage& image) {
    m_bitmap = QImage();
    m_pixmap = QPixmap();
    bool ok = true;
    if (!image.isNull()) {
        const bool indexed = image.format() == QImage::Format_Indexed8 ||
                             image.format() == QImage::Format_Mono ||
                             image.format() == QImage::Format_MonoLSB;
        if (indexed && image.colorCount() == 0) {
            ok = false;
        } else {
            m_bitmap = image.convertToFormat(QImage::Format_RGB32);
            m_pixmap = QPixmap::fromImage(m_bitmap);
        }
    }
    UpdateMask();
    update();
    return ok;
}

void SkinDialog::SetStyle(int style) {
    m_style = style;
    // Without a bitmap the size would be 0 by 0, so the window is then left as it is.
    if (style == SKINSTYLE_RESIZE && HasBitmap()) {
        resize(m_bitmap.size());
        raise();
    }
}

void SkinDialog::SetTransparentColor(QRgb key, bool enable) {
    if (enable) {
        m_key = qRgb(qRed(key), qGreen(key), qBlue(key));  // opaque, as the bitmap's pixels are
    } else {
        m_key.reset();
    }
    UpdateMask();
    if (!enable) update();
}

void SkinDialog::UpdateMask() {
    if (!m_key || m_bitmap.isNull()) {
        clearMask();
        return;
    }
    // Set bits of this mask are the pixels that are not the key.
    const QRegion shown(QBitmap::fromImage(m_bitmap.createMaskFromColor(*m_key)));
    // With a 300 by 200 bitmap in a 400 by 300 window, the 100 columns to the right and the 100
    // rows below stay whole, whatever the key cuts from the bitmap.
    const QRegion bitmapArea(m_bitmap.rect());
    if (shown == bitmapArea) {
        clearMask();  // nothing to cut: spare the window system a shape
        return;
    }
    // Outside the bitmap the plain background shows, as without a key.
    setMask(shown + (QRegion(rect()) - bitmapArea));
}

void SkinDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (m_pixmap.isNull()) return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_pixmap);
}

void SkinDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (m_key) UpdateMask();
    if (HasBitmap()) update();
}

void SkinDialog::mousePressEvent(QMouseEvent* event) {
    if (m_easyMove && event->button() == Qt::LeftButton) {
        QWindow* window = windowHandle();
        if (window == nullptr || !window->startSystemMove()) {
            // A press at screen point (500, 400) on a window at (450, 380) stores (50, 20); moving
            // the pointer to (510, 400) then puts the window at (460, 380).
            m_dragOffset = event->globalPosition().toPoint() - pos();
        }
    }
    QDialog::mousePressEvent(event);
}

void SkinDialog::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragOffset && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - *m_dragOffset);
    }
    QDialog::mouseMoveEvent(event);
}

void SkinDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_dragOffset.reset();
    QDialog::mouseReleaseEvent(event);
}

}  // namespace quorvane
