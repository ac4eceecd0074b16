// SPDX-License-Identifier: MIT
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "skin/DibSurface.h"

using quorvane::DibSurface;

namespace {

// Builds the value byte by byte, so host byte order and alignment do not matter. The top byte is
// cast to unsigned before the shift, because shifting a promoted int by 24 could reach the sign
// bit. Bytes 28 00 00 00 (hex) give 40.
std::uint32_t ReadLe32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Colour-table entry as stored: blue, green, red, reserved.
std::array<int, 4> Entry(const DibSurface& s, int index) {
    // The table follows the 40-byte header, four bytes an entry, so entry 5 starts at byte 60. The
    // index is not checked: callers must stay inside the table.
    const std::uint8_t* e = s.Block() + 40 + 4 * index;
    return {e[0], e[1], e[2], e[3]};
}

// Copies header, table and rows together, padding included, so comparing two snapshots shows
// whether a call changed anything in the block.
std::vector<std::uint8_t> Bytes(const DibSurface& s) {
    return std::vector<std::uint8_t>(s.Block(), s.Block() + s.TotalBytes());
}

// White is the mark of an untouched pixel in the drawing tests.
QImage Canvas(int w = 8, int h = 8) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

// The painter ends when this returns, so the caller may read the image or open another painter on
// it.
void Blit(DibSurface& s, QImage& target, int x, int y) {
    QPainter painter(&target);
    s.BlitTo(painter, x, y);
}

}  // namespace

// Checks the surface through the bytes of its block and through what it draws on a QImage. The
// block tests use literal offsets: a 40-byte header, then the colour table, then rows stored
// bottom-up. Each slot builds its own surfaces, so the slots do not depend on each other's order.
class DibSurfaceTest : public QObject {
    Q_OBJECT

private slots:
    void layoutSizes_data();
    void layoutSizes();
    void headerBytes();
    void putPixelAddressing();
    void directColourSurfaceHasNoTable();
    void setPaletteEntry();
    void tintPalette_data();
    void tintPalette();
    void emptySurfaceDoesNothing();
    void refusedSizesLeaveSurfaceEmpty();
    void copyFromIsIndependent();
    void blitPlacesTopLeftPixel();
    void blitFixesColourTableAtFirstDraw();
    void blitOtherDepths_data();
    void blitOtherDepths();
};

// The stride is width times bits rounded up to 32-bit units, and the total is 40 + table + stride
// * height. For 33 pixels at 1 bit, 33 bits need two units, so the stride is 8, the table 2 * 4 =
// 8 and the total 40 + 8 + 16 = 64.
void DibSurfaceTest::layoutSizes_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("stride");
    QTest::addColumn<int>("paletteBytes");
    QTest::addColumn<int>("totalBytes");
    QTest::newRow("10 at 8 bits") << 10 << 3 << 8 << 12 << 1024 << 1100;
    QTest::newRow("1 at 8 bits") << 1 << 1 << 8 << 4 << 1024 << 1068;
    QTest::newRow("138 at 8 bits") << 138 << 2 << 8 << 140 << 1024 << 1344;
    QTest::newRow("33 at 1 bit") << 33 << 2 << 1 << 8 << 8 << 64;
    QTest::newRow("7 at 4 bits") << 7 << 2 << 4 << 4 << 64 << 112;
    QTest::newRow("10 at 24 bits, no table") << 10 << 2 << 24 << 32 << 0 << 104;
    QTest::newRow("3 at 16 bits, no table") << 3 << 1 << 16 << 8 << 0 << 48;
    QTest::newRow("5 at 32 bits, no table") << 5 << 1 << 32 << 20 << 0 << 60;
}

void DibSurfaceTest::layoutSizes() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bits);
    QFETCH(int, stride);
    QFETCH(int, paletteBytes);
    QFETCH(int, totalBytes);
    DibSurface s;
    QVERIFY(s.Allocate(width, height, static_cast<std::uint16_t>(bits)) != nullptr);
    QCOMPARE(s.RowStride(), stride);
    QCOMPARE(s.PaletteBytes(), paletteBytes);
    QCOMPARE(s.TotalBytes(), totalBytes);
    // The rows start right after the table, so at depths without one they start at byte 40.
    QCOMPARE(s.Pixels(), s.Block() + 40 + paletteBytes);
}

void DibSurfaceTest::headerBytes() {
    DibSurface s;
    std::uint8_t* block = s.Allocate(10, 3, 8);
    QCOMPARE(block, s.Block());
    // biSize, biWidth, biHeight, then planes and bit count as 16-bit, then the rest.
    QCOMPARE(ReadLe32(block + 0), 40u);
    QCOMPARE(ReadLe32(block + 4), 10u);
    QCOMPARE(ReadLe32(block + 8), 3u);
    QCOMPARE(block[12] | (block[13] << 8), 1);
    QCOMPARE(block[14] | (block[15] << 8), 8);
    QCOMPARE(ReadLe32(block + 16), 0u);  // BI_RGB
    // The image size counts padding: three rows of 12 bytes, not of 10.
    QCOMPARE(ReadLe32(block + 20), 36u);
    for (int offset = 24; offset < 40; offset += 4) {
        QCOMPARE(ReadLe32(block + offset), 0u);
    }
    // Table and rows start zeroed, padding included.
    QVERIFY(std::all_of(block + 40, block + s.TotalBytes(), [](std::uint8_t b) { return b == 0; }));
    QCOMPARE(s.Width(), 10);
    QCOMPARE(s.Height(), 3);
    QCOMPARE(s.BitCount(), std::uint16_t{8});
}

// A picture row y is stored in block row height - 1 - y, so with three rows y = 0 lands at byte 2
// * 12 of the pixel area.
void DibSurfaceTest::putPixelAddressing() {
    DibSurface s;
    s.Allocate(10, 3, 8);
    s.FillPixels(0);
    const std::uint8_t* pixels = s.Pixels();

    s.PutPixel(0, 0, 0xAB);  // top-left of the picture: first byte of the last block row
    QCOMPARE(pixels[2 * 12], std::uint8_t{0xAB});
    s.PutPixel(0, 2, 0xCD);  // bottom-left: first byte of the pixel area
    QCOMPARE(pixels[0], std::uint8_t{0xCD});
    s.PutPixel(3, 1, 300);  // low 8 bits of the value
    QCOMPARE(pixels[12 + 3], std::uint8_t{44});

    // Coordinates one step past each edge must be ignored. The limit for x is the width, not the
    // stride: x = 10 would still fall on a padding byte inside the 12-byte row, and the snapshot
    // would show it.
    const std::vector<std::uint8_t> before = Bytes(s);
    s.PutPixel(10, 0, 1);
    s.PutPixel(-1, 0, 1);
    s.PutPixel(0, 3, 1);
    s.PutPixel(0, -1, 1);
    QCOMPARE(Bytes(s), before);
}

void DibSurfaceTest::directColourSurfaceHasNoTable() {
    DibSurface s;
    s.Allocate(3, 2, 24);
    s.FillPixels(0x11);
    const std::vector<std::uint8_t> before = Bytes(s);
    s.PutPixel(0, 0, 0x77);
    s.SetPaletteEntry(0, 1, 2, 3);
    s.TintPalette(Qt::white, 50);
    QCOMPARE(Bytes(s), before);

    s.FillPixels(0x1FF);  // every byte of the rows, padding included, low 8 bits
    // Three pixels of 24 bits take 9 bytes, padded to 12, so two rows make 24 bytes.
    for (int i = 0; i < 2 * 12; ++i) {
        QCOMPARE(s.Pixels()[i], std::uint8_t{0xFF});
    }
}

void DibSurfaceTest::setPaletteEntry() {
    DibSurface s;
    std::uint8_t* block = s.Allocate(2, 2, 8);
    // A non-zero filler makes a write to a neighbouring entry visible, which the zeroed table of a
    // new surface could not show for zero bytes.
    std::memset(block + 40, 0x33, 1024);
    // 261 keeps 5 and 266 keeps 10 in the low 8 bits, so entry 5 becomes 30, 20, 10, 0 in stored
    // order.
    s.SetPaletteEntry(261, 256 + 10, 20, 30);  // index and channels by their low 8 bits
    QCOMPARE(Entry(s, 5), (std::array<int, 4>{30, 20, 10, 0}));
    QCOMPARE(Entry(s, 4), (std::array<int, 4>{0x33, 0x33, 0x33, 0x33}));
    QCOMPARE(Entry(s, 6), (std::array<int, 4>{0x33, 0x33, 0x33, 0x33}));

    DibSurface four;
    std::uint8_t* fourBlock = four.Allocate(2, 2, 4);
    std::memset(fourBlock + 40, 0x33, 64);
    const std::vector<std::uint8_t> before = Bytes(four);
    // A 4-bit table has 16 entries, so index 16 is the first past the end. Its bytes would be
    // those of the first pixel row.
    four.SetPaletteEntry(16, 1, 2, 3);
    QCOMPARE(Bytes(four), before);
    four.SetPaletteEntry(15, 1, 2, 3);
    QCOMPARE(Entry(four, 15), (std::array<int, 4>{3, 2, 1, 0}));
}

// Each channel moves by the given percentage of its distance to the target, with the fraction
// dropped: 200 toward 255 by 10 is 200 + 5.5, giving 205. Percentages above 100 count as 100.
void DibSurfaceTest::tintPalette_data() {
    QTest::addColumn<QColor>("target");
    QTest::addColumn<unsigned>("percent");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("toward black by 10") << QColor(0, 0, 0) << 10u << QColor(180, 90, 45);
    QTest::newRow("toward white by 10") << QColor(255, 255, 255) << 10u << QColor(205, 115, 70);
    QTest::newRow("150 acts as 100") << QColor(255, 255, 255) << 150u << QColor(255, 255, 255);
    QTest::newRow("100 gives the colour") << QColor(1, 2, 3) << 100u << QColor(1, 2, 3);
    QTest::newRow("0 leaves the entry") << QColor(1, 2, 3) << 0u << QColor(200, 100, 50);
}

void DibSurfaceTest::tintPalette() {
    QFETCH(QColor, target);
    QFETCH(unsigned, percent);
    QFETCH(QColor, expected);
    DibSurface s;
    std::uint8_t* block = s.Allocate(1, 1, 8);
    for (int i = 0; i < 256; ++i) {
        s.SetPaletteEntry(i, 200, 100, 50);
        // This must come after SetPaletteEntry, which sets the reserved byte to 0.
        block[40 + 4 * i + 3] = 0x5A;  // the reserved byte is never touched
    }
    s.TintPalette(target, percent);
    for (int i : {0, 128, 255}) {
        QCOMPARE(Entry(s, i),
                 (std::array<int, 4>{expected.blue(), expected.green(), expected.red(), 0x5A}));
    }
}

void DibSurfaceTest::emptySurfaceDoesNothing() {
    DibSurface s;
    QVERIFY(s.IsEmpty());
    QVERIFY(s.Block() == nullptr);
    QVERIFY(s.Pixels() == nullptr);
    QCOMPARE(s.Width(), 0);
    QCOMPARE(s.Height(), 0);
    QCOMPARE(s.BitCount(), std::uint16_t{0});
    s.SetPaletteEntry(0, 1, 2, 3);
    s.TintPalette(Qt::white, 50);
    s.FillPixels(1);
    s.PutPixel(0, 0, 1);
    DibSurface other;
    QCOMPARE(s.CopyFrom(other), 0);
    QImage canvas = Canvas();
    // QImage shares its pixels until one side is written, so painting on the canvas detaches it
    // and leaves this copy as it was.
    const QImage before = canvas;
    Blit(s, canvas, 0, 0);
    QCOMPARE(canvas, before);

    s.Allocate(4, 4, 8);
    s.Free();
    QVERIFY(s.IsEmpty());
    QCOMPARE(s.Width(), 0);
    Blit(s, canvas, 0, 0);
    QCOMPARE(canvas, before);
}

// A refused allocation also gives up the block held before. That is why a valid 4 x 4 surface is
// made first: without it, being empty would prove nothing. 70000 * 70000 is 4.9 billion bytes,
// above the 32-bit limit of about 4.29 billion.
void DibSurfaceTest::refusedSizesLeaveSurfaceEmpty() {
    DibSurface s;
    s.Allocate(4, 4, 8);
    QVERIFY(s.Allocate(-1, 4, 8) == nullptr);
    QVERIFY(s.IsEmpty());
    s.Allocate(4, 4, 8);
    QVERIFY(s.Allocate(4, -4, 8) == nullptr);
    QVERIFY(s.IsEmpty());
    // The block would not fit the 32-bit sizes of the header.
    QVERIFY(s.Allocate(70000, 70000, 8) == nullptr);
    QVERIFY(s.IsEmpty());
    QCOMPARE(s.Width(), 0);
}

void DibSurfaceTest::copyFromIsIndependent() {
    DibSurface source;
    source.Allocate(4, 2, 8);
    for (int i = 0; i < 256; ++i) {
        source.SetPaletteEntry(i, i, 255 - i, i / 2);
    }
    source.FillPixels(7);
    source.PutPixel(1, 1, 9);
    const std::vector<std::uint8_t> original = Bytes(source);

    DibSurface copy;
    // The copy starts with another size and depth, so the checks below show that CopyFrom replaces
    // both.
    copy.Allocate(1, 1, 24);
    QCOMPARE(copy.CopyFrom(source), 40 + 1024 + 8);
    QCOMPARE(Bytes(copy), original);
    QCOMPARE(copy.Width(), 4);
    QCOMPARE(copy.BitCount(), std::uint16_t{8});

    copy.SetPaletteEntry(3, 1, 1, 1);
    copy.TintPalette(Qt::black, 50);
    copy.PutPixel(0, 0, 200);
    copy.FillPixels(1);
    QCOMPARE(Bytes(source), original);

    QCOMPARE(copy.CopyFrom(copy), copy.TotalBytes());  // a copy onto itself keeps the image
    QCOMPARE(copy.Pixels()[0], std::uint8_t{1});

    DibSurface empty;
    // Copying from an empty surface returns 0 and also empties the target, instead of keeping its
    // old image.
    QCOMPARE(copy.CopyFrom(empty), 0);
    QVERIFY(copy.IsEmpty());
}

void DibSurfaceTest::blitPlacesTopLeftPixel() {
    DibSurface s;
    s.Allocate(3, 2, 8);
    s.SetPaletteEntry(0, 0, 0, 255);
    s.SetPaletteEntry(1, 255, 0, 0);
    s.SetPaletteEntry(2, 0, 255, 0);
    s.FillPixels(0);
    s.PutPixel(0, 0, 1);
    s.PutPixel(2, 1, 2);

    QImage canvas = Canvas();
    Blit(s, canvas, 2, 3);
    QCOMPARE(canvas.pixel(2, 3), qRgb(255, 0, 0));
    QCOMPARE(canvas.pixel(3, 3), qRgb(0, 0, 255));
    QCOMPARE(canvas.pixel(4, 4), qRgb(0, 255, 0));
    // One point just beyond each side of the 3 x 2 picture drawn at (2, 3): left, right, above and
    // below.
    for (QPoint outside : {QPoint(1, 3), QPoint(5, 3), QPoint(2, 2), QPoint(2, 5)}) {
        QCOMPARE(canvas.pixel(outside), qRgb(255, 255, 255));
    }
}

// The first draw fixes the colours used for later draws, while pixel changes still show. CopyFrom,
// even onto itself, and a new Allocate make the next draw take up the table as it then stands.
void DibSurfaceTest::blitFixesColourTableAtFirstDraw() {
    DibSurface s;
    s.Allocate(1, 1, 8);
    s.SetPaletteEntry(0, 255, 0, 0);
    s.SetPaletteEntry(1, 0, 255, 0);
    s.FillPixels(0);
    QImage canvas = Canvas();
    Blit(s, canvas, 0, 0);
    QCOMPARE(canvas.pixel(0, 0), qRgb(255, 0, 0));

    s.TintPalette(Qt::black, 100);
    Blit(s, canvas, 0, 0);
    QCOMPARE(canvas.pixel(0, 0), qRgb(255, 0, 0));  // old colours
    s.PutPixel(0, 0, 1);
    Blit(s, canvas, 0, 0);
    QCOMPARE(canvas.pixel(0, 0), qRgb(0, 255, 0));  // new pixels, old colours

    DibSurface copy;
    // The table of s is all black by now, although s itself still draws green, so black here shows
    // that the copy took the table and not the fixed colours.
    copy.CopyFrom(s);
    Blit(copy, canvas, 0, 0);
    QCOMPARE(canvas.pixel(0, 0), qRgb(0, 0, 0));  // a copy draws with the current table

    copy.TintPalette(Qt::white, 100);
    copy.CopyFrom(copy);
    Blit(copy, canvas, 0, 0);
    QCOMPARE(canvas.pixel(0, 0), qRgb(255, 255, 255));

    s.Allocate(1, 1, 8);
    s.SetPaletteEntry(0, 0, 0, 255);
    s.FillPixels(0);
    Blit(s, canvas, 0, 0);
    QCOMPARE(canvas.pixel(0, 0), qRgb(0, 0, 255));
}

void DibSurfaceTest::blitOtherDepths_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QColor>("left");
    QTest::addColumn<QColor>("right");
    // Paletted rows use the table: index i is (i * 16, 255 - i * 16, 7).
    QTest::newRow("1 bit, high bit first")
        << 1 << QByteArray("\x40", 1) << QColor(0, 255, 7) << QColor(16, 239, 7);
    // 0x3A holds index 3 on the left and 10 on the right: 3 * 16 = 48 and 255 - 48 = 207, then 160
    // and 95.
    QTest::newRow("4 bits, high nibble first")
        << 4 << QByteArray("\x3A", 1) << QColor(48, 207, 7) << QColor(160, 95, 7);
    // Pixels are little-endian words: 0x7C00 sets the five red bits and 0x001F the five blue ones,
    // and a full 31 becomes 255. The explicit length is needed because the row contains zero
    // bytes.
    QTest::newRow("16 bits, 5-5-5")
        << 16 << QByteArray("\x00\x7C\x1F\x00", 4) << QColor(255, 0, 0) << QColor(0, 0, 255);
    QTest::newRow("24 bits, blue first") << 24 << QByteArray("\x10\x20\x30\x40\x50\x60", 6)
                                         << QColor(0x30, 0x20, 0x10) << QColor(0x60, 0x50, 0x40);
    QTest::newRow("32 bits, blue first") << 32 << QByteArray("\x10\x20\x30\x00\x40\x50\x60\x00", 8)
                                         << QColor(0x30, 0x20, 0x10) << QColor(0x60, 0x50, 0x40);
}

void DibSurfaceTest::blitOtherDepths() {
    QFETCH(int, bits);
    QFETCH(QByteArray, row);
    QFETCH(QColor, left);
    QFETCH(QColor, right);
    DibSurface s;
    s.Allocate(2, 1, static_cast<std::uint16_t>(bits));
    // The loop runs for all depths: indexes past the two entries of a 1-bit table are ignored, as
    // are all of them where there is no table.
    for (int i = 0; i < 16; ++i) {
        s.SetPaletteEntry(i, i * 16, 255 - i * 16, 7);
    }
    s.FillPixels(0);
    std::memcpy(s.Pixels(), row.constData(), static_cast<std::size_t>(row.size()));
    QImage canvas = Canvas();
    Blit(s, canvas, 1, 1);
    QCOMPARE(canvas.pixel(1, 1), left.rgb());
    QCOMPARE(canvas.pixel(2, 1), right.rgb());
    // The row is padded to 4 bytes, yet drawing must stop after the two pixels of the width.
    QCOMPARE(canvas.pixel(3, 1), qRgb(255, 255, 255));
}

QTEST_MAIN(DibSurfaceTest)
#include "DibSurfaceTest.moc"
