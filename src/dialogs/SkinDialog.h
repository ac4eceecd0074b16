// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <optional>

namespace quorvane {

// How the background bitmap is drawn: both draw it once, unscaled, at the top-left corner;
// SKINSTYLE_RESIZE also sizes the window to it.
inline constexpr int SKINSTYLE_NORMAL = 0;
inline constexpr int SKINSTYLE_RESIZE = 4;

// The key colour the skinned windows make see-through.
inline constexpr QRgb SKIN_TRANSPARENT_KEY = qRgb(0, 255, 0);

// A frameless dialog dressed in a background bitmap: the window can take the bitmap's size,
// pixels of a key colour become see-through (a window mask, which every window system Qt runs
// on offers), and a press anywhere on the background drags the window. Labels on it draw
// straight onto the bitmap. Set up, in this order: SetEasyMove(true), SetBitmap(id),
// SetStyle(SKINSTYLE_RESIZE), SetTransparentColor(SKIN_TRANSPARENT_KEY, true).
class SkinDialog : public QDialog {
    Q_OBJECT

public:
    explicit SkinDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Dialog);

    void SetEasyMove(bool enable) { m_easyMove = enable; }
    bool EasyMove() const { return m_easyMove; }

    // Loads background bitmap id from the program's resources; a number without a bitmap leaves
    // the dialog without one and still succeeds, as SetBitmap(QImage()) does.
    bool SetBitmap(int resourceId);
    // Takes image as the background; a null image removes the background and succeeds. An
    // indexed image without a colour table has no colours to show: it is refused (false) and
    // the dialog is left without a background.
    bool SetBitmap(const QImage& image);
    bool HasBitmap() const { return !m_bitmap.isNull(); }
    QSize BitmapSize() const { return m_bitmap.size(); }

    // SKINSTYLE_RESIZE sizes the window to the bitmap present now, keeping its position; a
    // later SetBitmap does not resize.
    void SetStyle(int style);
    int Style() const { return m_style; }

    // With enable, every pixel of the bitmap in the key colour is cut out of the window (and
    // clicks there reach what lies below); the cut follows later bitmaps. Without, the window
    // is whole again and repainted.
    void SetTransparentColor(QRgb key, bool enable);
    std::optional<QRgb> TransparentColor() const { return m_key; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void UpdateMask();

    bool m_easyMove = true;
    QImage m_bitmap;   // RGB32, for the colour key
    QPixmap m_pixmap;  // the same pixels, ready to draw
    int m_style = SKINSTYLE_NORMAL;
    std::optional<QRgb> m_key;
    // Where the pointer holds the window while it is dragged by hand (where the window system
    // offers no move of its own).
    std::optional<QPoint> m_dragOffset;
};

}  // namespace quorvane
