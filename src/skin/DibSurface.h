// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>

class QColor;
class QPainter;

namespace quorvane {

// The fields of a DIB's 40-byte info header, in their order in the block.
struct BITMAPINFOHEADER {
    std::uint32_t biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

inline constexpr std::uint32_t DIB_HEADER_SIZE = 40;
inline constexpr std::uint32_t DIB_BI_RGB = 0;

// An in-memory bottom-up DIB held in one block: the 40-byte header (little-endian), the colour
// table of four-byte blue, green, red, 0 entries, then the pixel rows, bottom row first, each
// padded to four bytes. Every operation on an empty surface does nothing and yields null or 0.
// One thread at a time.
class DibSurface {
public:
    DibSurface();
    virtual ~DibSurface();
    DibSurface(const DibSurface&) = delete;
    DibSurface& operator=(const DibSurface&) = delete;

    // Replaces the image by a new one whose colour table and pixels are all zero. Returns the
    // block, or null (and an empty surface) when the sizes are negative, the block would not fit
    // a 32-bit size, or storage cannot be obtained.
    std::uint8_t* Allocate(int width, int height, std::uint16_t bitCount);
    void Free();

    bool IsEmpty() const { return m_buffer == nullptr; }
    const std::uint8_t* Block() const { return m_buffer.get(); }
    // The first (bottom) pixel row.
    std::uint8_t* Pixels();
    const std::uint8_t* Pixels() const;

    int Width() const { return m_header.biWidth; }
    int Height() const { return m_header.biHeight; }
    std::uint16_t BitCount() const { return m_header.biBitCount; }
    int RowStride() const { return m_stride; }
    int PaletteBytes() const { return m_paletteEntries * 4; }
    int TotalBytes() const;

    // Each argument counts by its low 8 bits; an index beyond the table is ignored.
    void SetPaletteEntry(int index, int red, int green, int blue);
    // Moves every colour-table entry toward the colour by percent (above 100 acts as 100).
    void TintPalette(const QColor& color, unsigned percent);
    // Sets every byte of the pixel rows, row padding included.
    void FillPixels(int value);
    // y counts from the top of the picture; points outside it are ignored. Paletted depths only.
    void PutPixel(int x, int y, int value);
    // Makes this surface an independent copy of the source; the bytes copied, or 0 when the
    // source is empty or storage is short (this surface is then empty).
    int CopyFrom(const DibSurface& source);

    // Draws the whole picture unscaled with its top-left pixel at (x, y). The colour table is
    // taken at the first draw after Allocate or CopyFrom; pixels are copied on every draw.
    void BlitTo(QPainter& painter, int x, int y);

private:
    bool CreateSection();
    void CopyPixelsToSection();

    std::unique_ptr<std::uint8_t[]> m_buffer;
    BITMAPINFOHEADER m_header;
    int m_stride = 0;
    std::uint16_t m_paletteEntries = 0;
    QImage m_section;  // the drawing copy, top-down; null until the first draw
};

}  // namespace quorvane
