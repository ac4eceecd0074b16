// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QPushButton>
#include <array>
#include <cstdint>

namespace quorvane {

// Colour slots of an image button.
inline constexpr std::uint8_t BTNCOLOR_FACE_HOT = 0;     // face while lit or pressed
inline constexpr std::uint8_t BTNCOLOR_TEXT_HOT = 1;     // caption while lit or pressed
inline constexpr std::uint8_t BTNCOLOR_FACE_NORMAL = 2;  // face at rest without the focus
inline constexpr std::uint8_t BTNCOLOR_TEXT_NORMAL = 3;  // caption at rest
inline constexpr std::uint8_t BTNCOLOR_FACE_FOCUS = 4;   // face at rest with the focus
inline constexpr std::uint8_t BTNCOLOR_TEXT_FOCUS = 5;   // stored only, never drawn
inline constexpr std::uint8_t BTNCOLOR_COUNT = 6;

// Results of the set-up operations.
inline constexpr std::uint32_t BTNRESULT_OK = 0;
inline constexpr std::uint32_t BTNRESULT_NO_RESOURCE = 1;
inline constexpr std::uint32_t BTNRESULT_BAD_INDEX = 3;

// A flat push button drawn by the program: no edge at rest, a one-pixel raised frame while lit
// (the pointer over it while the application is active), a sunken frame while pressed, and a
// centred caption. Derived buttons change the face and frame through DrawFace and DrawFrame; the
// paint decides when they run. Towards its dialog it stays an ordinary push button (default
// button, click signal, mnemonic). The keyboard focus shows as the style's focus rectangle inside
// the face, only while the window shows keyboard cues (KeyboardCues).
class ImageButton : public QPushButton {
    Q_OBJECT

public:
    explicit ImageButton(QWidget* parent = nullptr);
    explicit ImageButton(const QString& text, QWidget* parent = nullptr);
    ~ImageButton() override;

    // BTNRESULT_BAD_INDEX, and no change, for a slot of BTNCOLOR_COUNT or more.
    std::uint32_t SetStateColor(std::uint8_t slot, const QColor& color, bool repaint);
    // Drops the held cursor, then loads the cursor resource (low 16 bits of the id); 0 only
    // drops it and never repaints. BTNRESULT_NO_RESOURCE when there is no such resource.
    std::uint32_t SetHoverCursor(int resourceId, bool repaint);
    // Face slots take the desktop's button colour, text slots its button text colour.
    std::uint32_t ResetColors(bool repaint);

    QColor StateColor(std::uint8_t slot) const;
    bool IsLit() const { return m_hover; }

    // The caption block of the given size centred in the area, offsets truncated toward zero, so
    // a block taller than the area starts above it.
    static QRect CenteredCaptionRect(const QRect& area, const QSize& block);
    // Where the focus rectangle stands in a button of the given rectangle.
    static QRect FocusCueRect(const QRect& item);
    static constexpr int FOCUS_CUE_INSET = 3;

protected:
    virtual void DrawFace(QPainter& painter, const QRect& rect);
    virtual void DrawFrame(QPainter& painter, const QRect& rect);

    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

    bool m_hover = false;     // lit
    bool m_pressed = false;   // refreshed at every paint
    bool m_focused = false;   // refreshed at every paint
    bool m_disabled = false;  // refreshed at every paint

private:
    void EndHover();
    void HandOffFocus();
    void DrawCaption(QPainter& painter, const QRect& item);
    void DrawFocusCue(QPainter& painter, const QRect& item);

    std::array<QColor, BTNCOLOR_COUNT> m_colors;
};

}  // namespace quorvane
