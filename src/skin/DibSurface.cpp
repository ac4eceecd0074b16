// SPDX-License-Identifier: MIT
#include "skin/DibSurface.h"

#include <QColor>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace quorvane {

namespace {

// Keeps a picture as one bitmap block and draws it through Qt. Allocate lays out the header,
// colour table and pixel rows, the setters write straight into that block, and BlitTo converts it
// into m_section, a QImage that Qt can paint. m_header, m_stride and m_paletteEntries describe the
// block and change together with it in Allocate and Free. CreateSection fixes the format and
// colours of the drawing copy, which must exist before CopyPixelsToSection fills it.
void PutLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Lowest byte first on any host: 40 is stored as 40, 0, 0, 0.
void PutLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// Fields go to fixed offsets one by one, so the block depends on neither the host's byte order nor
// the struct's padding.
void WriteHeader(std::uint8_t* p, const BITMAPINFOHEADER& h) {
    PutLe32(p + 0, h.biSize);
    PutLe32(p + 4, static_cast<std::uint32_t>(h.biWidth));
    PutLe32(p + 8, static_cast<std::uint32_t>(h.biHeight));
    PutLe16(p + 12, h.biPlanes);
    PutLe16(p + 14, h.biBitCount);
    PutLe32(p + 16, h.biCompression);
    PutLe32(p + 20, h.biSizeImage);
    PutLe32(p + 24, static_cast<std::uint32_t>(h.biXPelsPerMeter));
    PutLe32(p + 28, static_cast<std::uint32_t>(h.biYPelsPerMeter));
    PutLe32(p + 32, h.biClrUsed);
    PutLe32(p + 36, h.biClrImportant);
}

// Paletted depths have 2 to the power of bitCount entries; other depths get no table, and their
// pixels follow the header directly.
std::uint16_t PaletteEntriesFor(std::uint16_t bitCount) {
    switch (bitCount) {
        case 1:
            return 2;
        case 4:
            return 16;
        case 8:
            return 256;
        default:
            return 0;
    }
}

// Channel values from a 16-bit 5-5-5 pixel spread over the full 8-bit range.
int Expand5(int v) { return (v << 3) | (v >> 2); }

}  // namespace

DibSurface::DibSurface() { Free(); }

DibSurface::~DibSurface() { Free(); }

std::uint8_t* DibSurface::Allocate(int width, int height, std::uint16_t bitCount) {
    // Freeing first means that every failing return below leaves an empty surface.
    Free();
    if (width < 0 || height < 0) {
        return nullptr;
    }
    const std::uint16_t entries = PaletteEntriesFor(bitCount);
    // Rounds the row's bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31)
    // / 32 = 4 words, so 16 bytes.
    const std::uint64_t stride =
        (std::uint64_t{bitCount} * static_cast<std::uint64_t>(width) + 31) / 32 * 4;
    const std::uint64_t image = stride * static_cast<std::uint64_t>(height);
    const std::uint64_t total = DIB_HEADER_SIZE + std::uint64_t{entries} * 4 + image;
    // Sizes are 32-bit quantities in the header and in TotalBytes.
    if (total > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        return nullptr;
    }
    // Zeroed, so that the row padding of two equal images is equal too.
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[total]());
    if (!block) {
        return nullptr;
    }

    BITMAPINFOHEADER header;
    header.biSize = DIB_HEADER_SIZE;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biCompression = DIB_BI_RGB;
    header.biSizeImage = static_cast<std::uint32_t>(image);
    WriteHeader(block.get(), header);

    // The members change only once the block exists and its header is written, so they never
    // describe storage that was not obtained.
    m_buffer = std::move(block);
    m_header = header;
    m_stride = static_cast<int>(stride);
    m_paletteEntries = entries;
    return m_buffer.get();
}

// Clearing the header makes Width, Height and TotalBytes return 0. Dropping m_section makes the
// next BlitTo build a drawing copy with the new size and colour table.
void DibSurface::Free() {
    m_section = QImage();
    m_buffer.reset();
    m_header = BITMAPINFOHEADER{};
    m_stride = 0;
    m_paletteEntries = 0;
}

// The header size is taken from the member rather than from the block, so that a caller who
// writes over the block's header cannot move the pixel area outside the block.
std::uint8_t* DibSurface::Pixels() {
    return m_buffer ? m_buffer.get() + m_header.biSize + PaletteBytes() : nullptr;
}

const std::uint8_t* DibSurface::Pixels() const {
    return m_buffer ? m_buffer.get() + m_header.biSize + PaletteBytes() : nullptr;
}

// The sum fits an int because Allocate refuses larger blocks. For 10 by 4 pixels at 8 bits it is
// 1024 for the table, 4 rows of 12 for the pixels and 40 for the header, 1112 in all.
int DibSurface::TotalBytes() const {
    return PaletteBytes() + static_cast<int>(m_header.biSizeImage) +
           static_cast<int>(m_header.biSize);
}

void DibSurface::SetPaletteEntry(int index, int red, int green, int blue) {
    // Masking comes before the range check: 256 becomes slot 0 and is written, while 20 in a
    // 16-entry table stays 20 and is ignored.
    const int slot = index & 0xFF;
    if (!m_buffer || slot >= m_paletteEntries) {
        return;
    }
    std::uint8_t* entry = m_buffer.get() + m_header.biSize + slot * 4;
    entry[0] = static_cast<std::uint8_t>(blue);
    entry[1] = static_cast<std::uint8_t>(green);
    entry[2] = static_cast<std::uint8_t>(red);
    entry[3] = 0;
}

// Each channel becomes a weighted average, rounded down: 200 moved 25 percent toward 100 gives
// (200 * 75 + 100 * 25) / 100 = 175. The table is changed in place, so repeated tints add up.
void DibSurface::TintPalette(const QColor& color, unsigned percent) {
    if (!m_buffer || m_paletteEntries == 0) {
        return;
    }
    const unsigned p = std::min(percent, 100u);
    // Table entries are stored blue, green, red.
    const unsigned target[3] = {static_cast<unsigned>(color.blue()),
                                static_cast<unsigned>(color.green()),
                                static_cast<unsigned>(color.red())};
    std::uint8_t* entry = m_buffer.get() + m_header.biSize;
    for (int i = 0; i < m_paletteEntries; ++i, entry += 4) {
        for (int c = 0; c < 3; ++c) {
            entry[c] = static_cast<std::uint8_t>((entry[c] * (100 - p) + target[c] * p) / 100);
        }
    }
}

void DibSurface::FillPixels(int value) {
    if (!m_buffer) {
        return;
    }
    std::memset(Pixels(), value & 0xFF, m_header.biSizeImage);
}

void DibSurface::PutPixel(int x, int y, int value) {
    if (!m_buffer || m_paletteEntries == 0) {
        return;
    }
    if (x < 0 || x >= Width() || y < 0 || y >= Height()) {
        return;
    }
    // Rows are stored bottom first, so y is flipped: in a picture 10 rows high, y = 0 lands in
    // stored row 9.
    Pixels()[static_cast<std::size_t>(Height() - y - 1) * m_stride + x] =
        static_cast<std::uint8_t>(value);
}

int DibSurface::CopyFrom(const DibSurface& source) {
    // Allocate would free this surface's block before it could be read, so a self-copy must not
    // get that far.
    if (&source == this) {
        // The block stays as it is; only the drawing copy goes, as with any other copy.
        m_section = QImage();
        return m_buffer ? TotalBytes() : 0;
    }
    if (source.IsEmpty()) {
        Free();
        return 0;
    }
    if (!Allocate(source.Width(), source.Height(), source.BitCount())) {
        return 0;
    }
    const int bytes = source.TotalBytes();
    // Equal sizes and depth give both blocks the same layout, so one copy carries header, table
    // and pixels.
    std::memcpy(m_buffer.get(), source.m_buffer.get(), static_cast<std::size_t>(bytes));
    return bytes;
}

// Chooses a QImage format that can hold the pixels. One-bit rows keep their packing; 4-bit pixels
// widen to one byte each and share the indexed format with 8-bit ones; deeper pixels become
// 32-bit.
bool DibSurface::CreateSection() {
    QImage::Format format = QImage::Format_Invalid;
    switch (BitCount()) {
        case 1:
            format = QImage::Format_Mono;
            break;
        case 4:
        case 8:
            format = QImage::Format_Indexed8;
            break;
        case 16:
        case 24:
        case 32:
            format = QImage::Format_RGB32;
            break;
        default:
            return false;
    }
    QImage section(Width(), Height(), format);
    // A picture with a zero side gives a null image, and BlitTo then draws nothing.
    if (section.isNull()) {
        return false;
    }
    if (m_paletteEntries > 0) {
        QList<QRgb> table(m_paletteEntries);
        const std::uint8_t* entry = m_buffer.get() + m_header.biSize;
        for (int i = 0; i < m_paletteEntries; ++i, entry += 4) {
            // Table entries hold blue first, so red is read from byte 2.
            table[i] = qRgb(entry[2], entry[1], entry[0]);
        }
        section.setColorTable(table);
    }
    m_section = std::move(section);
    return true;
}

// Turns the bottom-up rows into the drawing copy's top-down rows.
void DibSurface::CopyPixelsToSection() {
    const int width = Width();
    const int height = Height();
    const std::uint8_t* pixels = Pixels();
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* src = pixels + static_cast<std::size_t>(row) * m_stride;
        // Stored row 0 is the bottom of the picture and goes to the last scan line.
        uchar* dst = m_section.scanLine(height - 1 - row);
        switch (BitCount()) {
            case 1:
                // Eight pixels share a byte, rounded up: a width of 10 copies 2 bytes. Row padding
                // is left out, as the two strides need not agree.
                std::memcpy(dst, src, static_cast<std::size_t>(width + 7) / 8);
                break;
            case 4:
                for (int x = 0; x < width; ++x) {
                    // The high four bits hold the left pixel of each pair.
                    dst[x] = (x % 2 == 0) ? src[x / 2] >> 4 : src[x / 2] & 0x0F;
                }
                break;
            case 8:
                std::memcpy(dst, src, static_cast<std::size_t>(width));
                break;
            case 16: {
                auto* out = reinterpret_cast<QRgb*>(dst);
                for (int x = 0; x < width; ++x) {
                    // The low byte comes first. Red is in bits 10 to 14, green in 5 to 9 and blue
                    // in 0 to 4, and the top bit is ignored; a channel of 31 expands to 255.
                    const int v = src[2 * x] | (src[2 * x + 1] << 8);
                    out[x] = qRgb(Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31));
                }
                break;
            }
            case 24: {
                auto* out = reinterpret_cast<QRgb*>(dst);
                for (int x = 0; x < width; ++x) {
                    out[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
                }
                break;
            }
            case 32: {
                auto* out = reinterpret_cast<QRgb*>(dst);
                for (int x = 0; x < width; ++x) {
                    // The fourth byte of the pixel is ignored; qRgb makes the result opaque.
                    out[x] = qRgb(src[4 * x + 2], src[4 * x + 1], src[4 * x]);
                }
                break;
            }
            default:
                break;
        }
    }
}

void DibSurface::BlitTo(QPainter& painter, int x, int y) {
    if (!m_buffer) {
        return;
    }
    // The drawing copy is built once and kept, so a colour-table change made after that shows only
    // when Allocate, CopyFrom or Free has dropped the copy.
    if (m_section.isNull() && !CreateSection()) {
        return;
    }
    // Pixels() hands out a writable pointer and nothing records writes through it, so the pixels
    // are converted afresh for each draw.
    CopyPixelsToSection();
    painter.drawImage(QPoint(x, y), m_section);
}

}  // namespace quorvane
