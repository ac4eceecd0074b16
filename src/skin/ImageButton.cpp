// SPDX-License-Identifier: MIT
#include "skin/ImageButton.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "skin/CursorResource.h"
#include "skin/KeyboardCues.h"

namespace quorvane {

namespace {

// The desktop's button colours, read at the moment they are needed.
QColor DesktopColor(QPalette::ColorRole role) { return QGuiApplication::palette().color(role); }

// A 3-D rectangle: the top and left edges stop one pixel short of the far corners,
// which belong to the bottom and right edges.
void Draw3dRect(QPainter& painter, const QRect& r, const QColor& topLeft,
                const QColor& bottomRight) {
    const int x = r.x();
    const int y = r.y();
    const int cx = r.width();
    const int cy = r.height();
    painter.fillRect(QRect(x, y, cx - 1, 1), topLeft);
    painter.fillRect(QRect(x, y, 1, cy - 1), topLeft);
    painter.fillRect(QRect(x + cx - 1, y, 1, cy), bottomRight);
    painter.fillRect(QRect(x, y + cy - 1, cx, 1), bottomRight);
}

constexpr int CAPTION_FLAGS =
    Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic;

}  // namespace

ImageButton::ImageButton(QWidget* parent) : ImageButton(QString(), parent) {}

ImageButton::ImageButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    // Hover tracking needs moves without a pressed button.
    setMouseTracking(true);
    ResetColors(false);
}

ImageButton::~ImageButton() = default;

std::uint32_t ImageButton::SetStateColor(std::uint8_t slot, const QColor& color, bool repaint) {
    if (slot >= BTNCOLOR_COUNT) {
        return BTNRESULT_BAD_INDEX;
    }
    m_colors[slot] = color;
    if (repaint) {
        update();
    }
    return BTNRESULT_OK;
}

std::uint32_t ImageButton::SetHoverCursor(int resourceId, bool repaint) {
    unsetCursor();
    if (resourceId == 0) {
        return BTNRESULT_OK;
    }
    const std::optional<QCursor> cursor = LoadCursorResource(resourceId & 0xFFFF);
    if (repaint) {
        update();
    }
    if (!cursor) {
        return BTNRESULT_NO_RESOURCE;
    }
    setCursor(*cursor);
    return BTNRESULT_OK;
}

std::uint32_t ImageButton::ResetColors(bool repaint) {
    const QColor face = DesktopColor(QPalette::Button);
    const QColor text = DesktopColor(QPalette::ButtonText);
    m_colors[BTNCOLOR_FACE_HOT] = face;
    m_colors[BTNCOLOR_FACE_NORMAL] = face;
    m_colors[BTNCOLOR_FACE_FOCUS] = face;
    m_colors[BTNCOLOR_TEXT_HOT] = text;
    m_colors[BTNCOLOR_TEXT_NORMAL] = text;
    m_colors[BTNCOLOR_TEXT_FOCUS] = text;
    if (repaint) {
        update();
    }
    return BTNRESULT_OK;
}

QColor ImageButton::StateColor(std::uint8_t slot) const {
    return slot < BTNCOLOR_COUNT ? m_colors[slot] : QColor();
}

QRect ImageButton::CenteredCaptionRect(const QRect& area, const QSize& block) {
    const int dx = (area.width() - block.width()) / 2;
    const int dy = (area.height() - block.height()) / 2;
    return QRect(area.topLeft() + QPoint(dx, dy), block);
}

void ImageButton::DrawFace(QPainter& painter, const QRect& rect) {
    std::uint8_t slot = BTNCOLOR_FACE_NORMAL;
    if (m_hover || m_pressed) {
        slot = BTNCOLOR_FACE_HOT;
    } else if (m_focused) {
        slot = BTNCOLOR_FACE_FOCUS;
    }
    painter.fillRect(rect, m_colors[slot]);
}

void ImageButton::DrawFrame(QPainter& painter, const QRect& rect) {
    const QColor light = DesktopColor(QPalette::Light);
    const QColor dark = DesktopColor(QPalette::Dark);
    if (m_pressed) {
        Draw3dRect(painter, rect, dark, light);
    } else {
        Draw3dRect(painter, rect, light, dark);
    }
}

void ImageButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_pressed = isDown();
    m_focused = hasFocus();
    m_disabled = !isEnabled();

    const QRect item = rect();
    DrawFace(painter, item);
    if (m_pressed || m_hover) {
        DrawFrame(painter, item);
    }
    DrawCaption(painter, item);
    if (m_focused && KeyboardCues::Shown(this)) DrawFocusCue(painter, item);
}

void ImageButton::DrawFocusCue(QPainter& painter, const QRect& item) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = FocusCueRect(item);
    option.backgroundColor = m_colors[BTNCOLOR_FACE_FOCUS];
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

QRect ImageButton::FocusCueRect(const QRect& item) {
    return item.adjusted(FOCUS_CUE_INSET, FOCUS_CUE_INSET, -FOCUS_CUE_INSET, -FOCUS_CUE_INSET);
}

void ImageButton::DrawCaption(QPainter& painter, const QRect& item) {
    const QString caption = text();
    if (caption.isEmpty()) {
        return;
    }
    QRect area = item;
    if (m_pressed) {
        area.translate(1, 1);
    }
    // The block is measured as wrapped to the area's width, then centred in the area.
    const QRect measured = fontMetrics().boundingRect(
        QRect(area.left(), area.top(), area.width(), QWIDGETSIZE_MAX),
        Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, caption);
    QRect block = CenteredCaptionRect(area, measured.size());

    if (m_disabled) {
        block.translate(1, 1);
        painter.setPen(DesktopColor(QPalette::Light));
        painter.drawText(block, CAPTION_FLAGS, caption);
        block.translate(-1, -1);
        painter.setPen(DesktopColor(QPalette::Dark));
        painter.drawText(block, CAPTION_FLAGS, caption);
        return;
    }
    const bool hot = m_hover || m_pressed;
    painter.setPen(m_colors[hot ? BTNCOLOR_TEXT_HOT : BTNCOLOR_TEXT_NORMAL]);
    painter.drawText(block, CAPTION_FLAGS, caption);
}

void ImageButton::mouseMoveEvent(QMouseEvent* event) {
    QPushButton::mouseMoveEvent(event);
    // The move is this button's alone; the dialog behind it must not see it.
    event->accept();

    if ((event->buttons() & Qt::LeftButton) && !m_hover) {
        return;
    }
    // While pressed the button keeps receiving moves with the pointer elsewhere.
    const bool over = QApplication::widgetAt(event->globalPosition().toPoint()) == this;
    if (over && QApplication::activeWindow() != nullptr) {
        if (!m_hover) {
            m_hover = true;
            update();
        }
        return;
    }
    EndHover();
}

// The second press of a double-click presses the button again, so it clicks again.
void ImageButton::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void ImageButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    EndHover();
}

void ImageButton::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    EndHover();
}

void ImageButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        // Only a button disabled itself hands the focus on, not one whose parent was.
        if (testAttribute(Qt::WA_ForceDisabled)) {
            HandOffFocus();
        }
        EndHover();
    }
}

// Deactivation reaches the children of a window as WindowDeactivate.
bool ImageButton::event(QEvent* event) {
    const bool handled = QPushButton::event(event);
    if (event->type() == QEvent::WindowDeactivate) {
        EndHover();
    }
    return handled;
}

void ImageButton::EndHover() {
    if (m_hover) {
        m_hover = false;
        update();
    }
}

// The focus goes to the next tab stop after this button whether or not the button had it, so a
// scan that disables several buttons in turn leaves it on the next one still usable.
void ImageButton::HandOffFocus() {
    QWidget* scope = window();
    for (QWidget* w = nextInFocusChain(); w != nullptr && w != this; w = w->nextInFocusChain()) {
        if (w->isWindow() || w->window() != scope || w->focusProxy() != nullptr) {
            continue;
        }
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !w->isEnabled() ||
            !w->isVisibleTo(scope)) {
            continue;
        }
        w->setFocus(Qt::TabFocusReason);
        return;
    }
    if (QWidget* parent = parentWidget()) {
        parent->setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace quorvane
