// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>

namespace quorvane {

class DibSurface;

// Effect kinds of a generated face; any value outside 1-8 means SHADE_NOISE.
inline constexpr int SHADE_NOISE = 0;
inline constexpr int SHADE_DIAGONAL = 1;
inline constexpr int SHADE_VERTICAL = 2;
inline constexpr int SHADE_HORIZONTAL = 3;
inline constexpr int SHADE_VCURVE = 4;
inline constexpr int SHADE_HCURVE = 5;
inline constexpr int SHADE_CORNER = 6;
inline constexpr int SHADE_BARREL = 7;
inline constexpr int SHADE_BRUSHED = 8;

// Fills the pixels of an 8-bit face with one effect plus grain, in 32-bit integer arithmetic
// with truncating divisions, each pixel keeping the low 8 bits of its value. The random source
// yields 0 to 32767; the order in which pixels draw from it is part of the look, so two faces
// built from equal sources are byte-identical.
class FaceShader {
public:
    using RandomSource = std::function<int()>;

    // Up to this side length no step of any effect can overflow 32 bits.
    static constexpr int MAX_SIDE = 16384;

    // noise counts by its low 8 bits.
    FaceShader(DibSurface& face, int noise, RandomSource random);

    // Does nothing unless the face is 8-bit with both sides at most MAX_SIDE.
    void Shade(int effect);

private:
    std::uint8_t& At(int x, int r);  // r counts rows from the bottom
    int Grain();
    // value(x, r) + grain into every pixel, rows bottom-up / columns left to right.
    template <typename Value>
    void Rows(Value value);
    template <typename Value>
    void Columns(Value value);

    void Noise();
    void Diagonal();
    void Vertical();
    void Horizontal();
    void VCurve();
    void HCurve();
    void Corner();
    void Barrel();
    void Brushed();

    DibSurface& m_face;
    RandomSource m_random;
    int m_w = 0;
    int m_h = 0;
    int m_n = 0;  // grain amplitude
    int m_q = 1;  // divisor that brings a random value into 0 to 2N
    int m_t = 0;  // 255 - N
};

}  // namespace quorvane
