// SPDX-License-Identifier: MIT
#pragma once

#include "DibSurface.h"
#include "ImageButton.h"

namespace quorvane {

class CShadeRandom;

// An image button whose face is a generated 8-bit bitmap: a ramp from the desktop's shadow
// through its button colour to its highlight colour, shaped by one effect and grained, plus a
// lighter copy shown while the pointer is over the button. The faces are built once by
// BuildFaces and keep their size and colours until it runs again.
class CShadeButton : public CImageButton {
    Q_OBJECT

public:
    explicit CShadeButton(QWidget* parent = nullptr);
    explicit CShadeButton(const QString& text, QWidget* parent = nullptr);
    ~CShadeButton() override;

    // Builds both faces at the button's current size. noise, hoverPercent and tintPercent count
    // by their low 8 bits; percentages above 100 act as 100. The grain draws from random, so
    // buttons built one after the other from one generator differ only in their grain. A button
    // with a side above CFaceShader::MAX_SIDE, or one whose storage cannot be had, gets no faces.
    void BuildFaces(int effect, int noise, int hoverPercent, int tintPercent,
                    const QColor& tintColor, CShadeRandom& random);

    const CDibSurface& NormalFace() const { return m_faceNormal; }
    const CDibSurface& HoverFace() const { return m_faceHover; }

protected:
    void DrawFace(QPainter& painter, const QRect& rect) override;
    void DrawFrame(QPainter& painter, const QRect& rect) override;

private:
    CDibSurface m_faceNormal;
    CDibSurface m_faceHover;
};

}  // namespace quorvane
