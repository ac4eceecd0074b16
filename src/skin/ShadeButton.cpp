// SPDX-License-Identifier: MIT
#include "ShadeButton.h"

#include <QGuiApplication>
#include <QPalette>

#include "FaceShader.h"
#include "ShadeRamp.h"
#include "ShadeRandom.h"

namespace quorvane {

CShadeButton::CShadeButton(QWidget* parent) : CImageButton(parent) {}

CShadeButton::CShadeButton(const QString& text, QWidget* parent) : CImageButton(text, parent) {}

CShadeButton::~CShadeButton() = default;

void CShadeButton::BuildFaces(int effect, int noise, int hoverPercent, int tintPercent,
                              const QColor& tintColor, CShadeRandom& random) {
    const int w = width();
    const int h = height();
    m_faceHover.Free();
    if (w > CFaceShader::MAX_SIDE || h > CFaceShader::MAX_SIDE || !m_faceNormal.Allocate(w, h, 8)) {
        m_faceNormal.Free();
        update();
        return;
    }

    const QPalette desktop = QGuiApplication::palette();
    const QColor highlight = desktop.color(QPalette::Light);
    WriteShadeRamp(m_faceNormal, desktop.color(QPalette::Dark), desktop.color(QPalette::Button),
                   highlight);
    m_faceNormal.TintPalette(tintColor, static_cast<unsigned>(tintPercent & 0xFF));
    CFaceShader(m_faceNormal, noise, [&random] { return random.Next(); }).Shade(effect);

    m_faceHover.CopyFrom(m_faceNormal);
    m_faceHover.TintPalette(highlight, static_cast<unsigned>(hoverPercent & 0xFF));
    update();
}

// The face always covers the button from its top-left corner; the hover face moves one pixel
// right and down while pressed.
void CShadeButton::DrawFace(QPainter& painter, const QRect&) {
    if (!m_bHover) {
        m_faceNormal.BlitTo(painter, 0, 0);
    } else if (m_bPressed) {
        m_faceHover.BlitTo(painter, 1, 1);
    } else {
        m_faceHover.BlitTo(painter, 0, 0);
    }
}

void CShadeButton::DrawFrame(QPainter& painter, const QRect& rect) {
    CImageButton::DrawFrame(painter, rect);
}

}  // namespace quorvane
