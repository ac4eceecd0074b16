// SPDX-License-Identifier: MIT
#pragma once

#include "skin/DibSurface.h"
#include "skin/ImageButton.h"

namespace quorvane {

class ShadeRandom;

// An image button whose face is a generated 8-bit bitmap: a ramp from the desktop's shadow
// through its button colour to its highlight colour, shaped by one effect and grained, plus a
// lighter copy shown while the pointer is over the button. The faces are built once by
// BuildFaces and keep their size and colours until it runs again.
class ShadeButton : public ImageButton {
    Q_OBJECT

public:
    explicit ShadeButton(QWidget* parent = nullptr);
    explicit ShadeButton(const QString& text, QWidget* parent = nullptr);
    ~ShadeButton() override;

    // Builds both faces at the button's current size. noise, hoverPercent and tintPercent count
    // by their low 8 bits; percentages above 100 act as 100. The grain draws from random, so
    // buttons built one after the other from one generator differ only in their grain. A button
    // with a side above FaceShader::MAX_SIDE, or one whose storage cannot be had, gets no faces.
    void BuildFaces(int effect, int noise, int hoverPercent, int tintPercent,
                    const QColor& tintColor, ShadeRandom& random);

    const DibSurface& NormalFace() const { return m_faceNormal; }
    const DibSurface& HoverFace() const { return m_faceHover; }

protected:
    void DrawFace(QPainter& painter, const QRect& rect) override;
    void DrawFrame(QPainter& painter, const QRect& rect) override;

private:
    DibSurface m_faceNormal;
    DibSurface m_faceHover;
};

}  // namespace quorvane
