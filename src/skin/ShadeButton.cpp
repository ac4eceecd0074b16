// SPDX-License-Identifier: MIT
#include "skin/ShadeButton.h"

#include <QGuiApplication>
#include <QPalette>

#include "skin/FaceShader.h"
#include "skin/ShadeRamp.h"
#include "skin/ShadeRandom.h"

namespace quorvane {

// Generates a button's two 8-bit faces on request and then only blits them at paint time.
// BuildFaces has to run once the button has its size, because a later resize does not rebuild
// anything. DrawFace picks the face and its offset from the lit and pressed flags that the base
// class keeps.
ShadeButton::ShadeButton(QWidget* parent) : ImageButton(parent) {}

ShadeButton::ShadeButton(const QString& text, QWidget* parent) : ImageButton(text, parent) {}

ShadeButton::~ShadeButton() = default;

void ShadeButton::BuildFaces(int effect, int noise, int hoverPercent, int tintPercent,
                             const QColor& tintColor, ShadeRandom& random) {
    const int w = width();
    const int h = height();
    // Freed before the size check, so the failure path leaves neither face behind.
    m_faceHover.Free();
    if (w > FaceShader::MAX_SIDE || h > FaceShader::MAX_SIDE || !m_faceNormal.Allocate(w, h, 8)) {
        m_faceNormal.Free();
        update();
        return;
    }

    const QPalette desktop = QGuiApplication::palette();
    const QColor highlight = desktop.color(QPalette::Light);
    WriteShadeRamp(m_faceNormal, desktop.color(QPalette::Dark), desktop.color(QPalette::Button),
                   highlight);
    // Only the low byte of the percentage counts: 300 acts as 44.
    m_faceNormal.TintPalette(tintColor, static_cast<unsigned>(tintPercent & 0xFF));
    FaceShader(m_faceNormal, noise, [&random] { return random.Next(); }).Shade(effect);

    // The copy is taken after shading, so both faces share one grain and random is not drawn from
    // again.
    m_faceHover.CopyFrom(m_faceNormal);
    m_faceHover.TintPalette(highlight, static_cast<unsigned>(hoverPercent & 0xFF));
    update();
}

// The face always covers the button from its top-left corner; the hover face moves one pixel
// right and down while pressed.
void ShadeButton::DrawFace(QPainter& painter, const QRect&) {
    if (!m_hover) {
        m_faceNormal.BlitTo(painter, 0, 0);
    } else if (m_pressed) {
        m_faceHover.BlitTo(painter, 1, 1);
    } else {
        m_faceHover.BlitTo(painter, 0, 0);
    }
}

void ShadeButton::DrawFrame(QPainter& painter, const QRect& rect) {
    ImageButton::DrawFrame(painter, rect);
}

}  // namespace quorvane
