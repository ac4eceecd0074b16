// SPDX-License-Identifier: MIT
#include "skin/FaceShader.h"

#include <algorithm>
#include <utility>

#include "skin/DibSurface.h"

namespace quorvane {

namespace {

// Computes shaded 8-bit pixels. Shade picks an effect, most effects hand Rows or Columns a formula
// for a pixel's base level, and Grain adds a random offset. The constructor reads the face's size
// once, so the face must be allocated before and not resized until Shade is done. Cube bends a
// ramp of -127 to 128 into -125 to 128, flat in the middle and steep at the ends.
int Cube(int t) { return t * t * t / 16384; }

}  // namespace

FaceShader::FaceShader(DibSurface& face, int noise, RandomSource random)
    : m_face(face), m_random(std::move(random)), m_w(face.Width()), m_h(face.Height()) {
    m_n = noise & 0xFF;
    // With noise 10 the divisor is 32767 / 20 = 1638, so a draw gives 0 to 20 and Grain -10 to 10.
    // The max keeps noise 0 from dividing by zero.
    m_q = 32767 / std::max(2 * m_n, 1);
    m_t = 255 - m_n;
}

std::uint8_t& FaceShader::At(int x, int r) {
    return m_face.Pixels()[static_cast<std::size_t>(r) * m_face.RowStride() + x];
}

int FaceShader::Grain() { return m_random() / m_q - m_n; }

template <typename Value>
void FaceShader::Rows(Value value) {
    for (int r = 0; r < m_h; ++r) {
        for (int x = 0; x < m_w; ++x) {
            const int p = value(x, r);
            At(x, r) = static_cast<std::uint8_t>(p + Grain());
        }
    }
}

// Differs from Rows only in visiting order, which decides the pixel each random value goes to;
// swapping the two changes the face.
template <typename Value>
void FaceShader::Columns(Value value) {
    for (int x = 0; x < m_w; ++x) {
        for (int r = 0; r < m_h; ++r) {
            const int p = value(x, r);
            At(x, r) = static_cast<std::uint8_t>(p + Grain());
        }
    }
}

void FaceShader::Shade(int effect) {
    // At addresses one byte per pixel, hence the 8-bit condition. A zero side passes, but the
    // loops then run no formula that divides by it.
    if (m_face.IsEmpty() || m_face.BitCount() != 8 || m_w > MAX_SIDE || m_h > MAX_SIDE) {
        return;
    }
    switch (effect) {
        case SHADE_DIAGONAL:
            Diagonal();
            break;
        case SHADE_VERTICAL:
            Vertical();
            break;
        case SHADE_HORIZONTAL:
            Horizontal();
            break;
        case SHADE_VCURVE:
            VCurve();
            break;
        case SHADE_HCURVE:
            HCurve();
            break;
        case SHADE_CORNER:
            Corner();
            break;
        case SHADE_BARREL:
            Barrel();
            break;
        case SHADE_BRUSHED:
            Brushed();
            break;
        default:
            Noise();
            break;
    }
}

void FaceShader::Noise() {
    for (int r = 0; r < m_h; ++r) {
        for (int x = 0; x < m_w; ++x) {
            At(x, r) = static_cast<std::uint8_t>(128 + Grain());
        }
    }
}

void FaceShader::Diagonal() {
    // Each direction gets half the range left after grain, so the level rises from bottom right to
    // top left.
    const int c = (255 - 2 * m_n) / 2;
    Rows([&](int x, int r) { return c * (m_w - x) / m_w + r * c / m_h + m_n; });
}

void FaceShader::Vertical() {
    // With noise 10 and 20 rows, c is 235: the bottom row has level 10 and the top row 19 * 235 /
    // 20 + 10 = 233, leaving room for grain at both ends.
    const int c = 255 - 2 * m_n;
    Rows([&](int, int r) { return r * c / m_h + m_n; });
}

void FaceShader::Horizontal() {
    const int c = 255 - 2 * m_n;
    Columns([&](int x, int) { return c * (m_w - x) / m_w + m_n; });
}

void FaceShader::VCurve() {
    const int m = 128 - m_n;
    Rows([&](int, int r) { return Cube(255 * r / m_h - 127) * m / 128 + 128; });
}

void FaceShader::HCurve() {
    const int m = 128 - m_n;
    Columns([&](int x, int) { return Cube(255 * (m_w - x) / m_w - 127) * m / 128 + 128; });
}

void FaceShader::Corner() {
    const int m = 128 - m_n;
    Rows([&](int x, int r) {
        const int ty = 255 * r / m_h - 127;
        const int tx = 255 * (m_w - x) / m_w - 127;
        const int v = (Cube(tx) + Cube(ty)) * m / 128 + 128;
        // Two cubes add up beyond the byte range: with noise 10 the bottom right corner can reach
        // -102, which is raised to 10 instead of wrapping to a light value.
        return std::min(std::max(v, m_n), m_t);
    });
}

void FaceShader::Barrel() {
    const int m = 64 - m_n;
    Rows([&](int, int r) { return Cube(255 * r / m_h - 127) * m * 2 / 128 + 128; });

    const int b = std::min(m_w / 6, 16);
    const int d = m_h * m_h / 4;
    const int h = m_h / 2;
    const int w = m_w / 2;
    for (int r = 0; r < m_h; ++r) {
        // A face one row high has d = 0; its only row is the middle one, where the curve term
        // is zero anyway.
        const int curve = d > 0 ? b * (r - h) * (r - h) / d : 0;
        // The side bands are widest at mid-height. At 60 by 40, b is 10: l is 20 in row 20, so
        // columns 51 to 59 fall in the right band, but 30 in row 0, where no column does.
        const int l = curve - b + w;
        for (int x = 0; x < m_w; ++x) {
            const int dx = x - w;
            // Reads the level left by the first pass, so pixels outside the bands receive grain
            // twice.
            int p = At(x, r);
            // With b = 0 neither band condition can hold, so the divisions by b are not reached.
            if (b > 0 && dx > l) {
                p = 128 * (m_w - x) / b + m_n;
            }
            if (b > 0 && dx + l < 0) {
                p = m_t - 128 * x / b;
            }
            At(x, r) = static_cast<std::uint8_t>(p + Grain());
        }
    }
}

void FaceShader::Brushed() {
    m_face.FillPixels(0);
    // The stroke divisors need at least one row and one column.
    if (m_w == 0 || m_h == 0) {
        return;
    }
    // MAX_SIDE keeps these divisors at 1 or more. A quotient can equal the side itself, and
    // PutPixel ignores such a point.
    const int a = 32767 / m_w;
    const int b = 32767 / m_h;
    const int lengthDivisor = 32767 / std::min(m_w, m_h);
    for (int stroke = 0; stroke < 200; ++stroke) {
        const int cx = m_random() / a;
        const int cy = m_random() / b;
        const int length = m_random() / lengthDivisor;
        // Stroke levels run from 0 to 40.
        const int v = m_random() / 819;
        for (int i = 0; i < length / 2; ++i) {
            if (cx - i > 0 && cy + i < m_h) {
                m_face.PutPixel(cx - i, cy + i, v);
            }
            if (cx + i < m_w && cy - i > 0) {
                m_face.PutPixel(m_w - cx + i, cy - i, v);
            }
        }
    }

    // Taking 215 rather than 255 leaves room for the strokes' 40: with noise 10, 40 + 97 + 97 + 20
    // stays within 255.
    const int e = (215 - 2 * m_n) / 2;
    for (int r = 0; r < m_h; ++r) {
        for (int x = 0; x < m_w; ++x) {
            const int p = At(x, r) + e * (m_w - x) / m_w + r * e / m_h;
            At(x, r) = static_cast<std::uint8_t>(p + m_random() / m_q);
        }
    }
}

}  // namespace quorvane
