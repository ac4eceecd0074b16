// SPDX-License-Identifier: MIT
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "dialogs/DialogUnits.h"
#include "dialogs/SkinDialog.h"
#include "skin/AppResources.h"

using namespace quorvane;

namespace {

// A bitmap with a block of key pixels in its top-left corner.
QImage KeyedBitmap(QSize size, QRect keyBlock) {
    // RGB32 pixels are opaque, so they compare equal to qRgb colours directly.
    QImage image(size, QImage::Format_RGB32);
    image.fill(qRgb(72, 177, 190));
    // QRect's bottom and right are the last row and column inside it, hence <=. A block of (0, 0,
    // 20, 10) covers x 0 to 19 and y 0 to 9.
    for (int y = keyBlock.top(); y <= keyBlock.bottom(); ++y) {
        for (int x = keyBlock.left(); x <= keyBlock.right(); ++x) {
            image.setPixel(x, y, SKIN_TRANSPARENT_KEY);
        }
    }
    return image;
}

}  // namespace

// Checks the window that the dialogs are built on: its bitmap, the size it takes from it, the
// colour key that cuts holes, and dragging by the background. Much depends on the order of the
// calls, as a style and a key act on the bitmap that is set at the time.
class TestSkinDialog : public QObject {
    Q_OBJECT

private slots:
    void dialogUnitsMapOntoTheBitmaps_data();
    void dialogUnitsMapOntoTheBitmaps();
    void resourceBitmapsArePanelsWithoutKeyPixels_data();
    void resourceBitmapsArePanelsWithoutKeyPixels();
    void setUpCallsInTheirOrder();
    void resizeOnlyWithABitmapPresentAtThatMoment();
    void setBitmapResults();
    void colourKeyCutsKeyPixelsOut();
    void backgroundAndLabelsShowTheBitmap();
    void draggingTheBackgroundMovesTheWindow_data();
    void draggingTheBackgroundMovesTheWindow();
};

// Both rows fit 1.5 pixels per unit across and 1.625 down: 254 × 1.5 is 381, and 170 × 1.625 is
// 276.25, which gives 276. For the second, 194 × 1.625 is 315.25, which gives 315.
void TestSkinDialog::dialogUnitsMapOntoTheBitmaps_data() {
    QTest::addColumn<QSize>("units");
    QTest::addColumn<QSize>("bitmap");
    QTest::newRow("information on bitmap 161") << QSize(254, 170) << QSize(381, 276);
    QTest::newRow("configure on bitmap 162") << QSize(232, 194) << QSize(348, 315);
}

void TestSkinDialog::dialogUnitsMapOntoTheBitmaps() {
    QFETCH(QSize, units);
    QFETCH(QSize, bitmap);
    QCOMPARE(DialogUnits::Size(units.width(), units.height()), bitmap);
}

// The bevel column is the width in pixels of the shaded band along the edges; it differs between
// the bitmaps.
void TestSkinDialog::resourceBitmapsArePanelsWithoutKeyPixels_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("bevel");
    QTest::newRow("164 main") << IDB_MAIN_BACKGROUND << QSize(627, 436) << 10;
    QTest::newRow("161 information") << IDB_INFORMATION_BACKGROUND << QSize(381, 276) << 10;
    QTest::newRow("162 configure") << IDB_CONFIGURE_BACKGROUND << QSize(348, 315) << 8;
}

void TestSkinDialog::resourceBitmapsArePanelsWithoutKeyPixels() {
    QFETCH(int, id);
    QFETCH(QSize, size);
    QFETCH(int, bevel);
    // Converted so that pixels carry full alpha and can be compared with qRgb values whatever
    // format the resource has.
    const QImage image = AppResources::Bitmap(id).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), size);
    const QRgb panel = qRgb(72, 177, 190);
    // A point 20 pixels inside the band, halfway across, which must have the plain panel colour.
    QCOMPARE(image.pixel(size.width() / 2, bevel + 20), panel);
    // The band is bevel pixels wide: lit on the top and left, dark on the bottom and right.
    const int midY = size.height() / 3;
    // Column bevel - 1 is the last lit one and column bevel the first of the panel: 9 and 10 for a
    // band of 10.
    QVERIFY(qGray(image.pixel(bevel - 1, midY)) > qGray(panel));
    QCOMPARE(image.pixel(bevel, midY), panel);
    QVERIFY(qGray(image.pixel(size.width() / 2, 0)) > qGray(panel));
    // On the right the band starts at width - bevel. For 627 and 10 that is column 617, and 616 is
    // still panel.
    QVERIFY(qGray(image.pixel(size.width() - bevel, midY)) < qGray(panel));
    QCOMPARE(image.pixel(size.width() - bevel - 1, midY), panel);
    QVERIFY(qGray(image.pixel(size.width() / 2, size.height() - 1)) < qGray(panel));
    // Looks at the whole image, because a single stray key pixel would become a hole in the window
    // once the key is on.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == SKIN_TRANSPARENT_KEY) QFAIL("a key pixel in the bitmap");
        }
    }
    if (id == IDB_MAIN_BACKGROUND) {
        // The title's black capitals stand on a line about 47 pixels above the bottom.
        int inkRows = 0, lowest = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) == qRgb(0, 0, 0)) {
                    // Rows are read from top to bottom, so the last one with a black pixel stays
                    // here. The break counts a row once however many black pixels it has.
                    lowest = y;
                    ++inkRows;
                    break;
                }
            }
        }
        // With no black at all, lowest would still be -1 and the distance below would mean
        // nothing.
        QVERIFY(inkRows > 0);
        // In a bitmap 436 pixels high this puts the lowest black row at 388.
        QCOMPARE(image.height() - 1 - lowest, 47);
    }
}

// First the state of a new dialog: frameless, easy move on, normal style. Then the calls in the
// order that gives a skinned window: the bitmap comes before the resize style, which takes its
// size. The position set earlier must survive the resize.
void TestSkinDialog::setUpCallsInTheirOrder() {
    SkinDialog dialog;
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(dialog.EasyMove());
    QCOMPARE(dialog.Style(), SKINSTYLE_NORMAL);
    dialog.move(40, 30);

    dialog.SetEasyMove(true);
    QVERIFY(dialog.SetBitmap(IDB_MAIN_BACKGROUND));
    dialog.SetStyle(SKINSTYLE_RESIZE);
    dialog.SetTransparentColor(SKIN_TRANSPARENT_KEY, true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QCOMPARE(dialog.size(), QSize(627, 436));
    QCOMPARE(dialog.pos(), QPoint(40, 30));
    QCOMPARE(dialog.TransparentColor(), std::optional<QRgb>(SKIN_TRANSPARENT_KEY));
    // Bitmap 164 has no key pixel: the window stays a whole rectangle.
    QVERIFY(dialog.mask().isEmpty());
}

// SKINSTYLE_RESIZE is an action at the time of the call, not a lasting link between window and
// bitmap. Without a bitmap it leaves the size alone, and a bitmap set later does not catch up on
// it.
void TestSkinDialog::resizeOnlyWithABitmapPresentAtThatMoment() {
    SkinDialog dialog;
    dialog.resize(200, 100);
    dialog.SetStyle(SKINSTYLE_RESIZE);
    QVERIFY(dialog.SetBitmap(IDB_CONFIGURE_BACKGROUND));
    QCOMPARE(dialog.size(), QSize(200, 100));  // style before bitmap: no resize

    // The same style as before, yet it must take effect now that there is a bitmap. Skipping the
    // call because the value has not changed would leave the window at 200 by 100.
    dialog.SetStyle(SKINSTYLE_RESIZE);
    QCOMPARE(dialog.size(), QSize(348, 315));
    QVERIFY(dialog.SetBitmap(IDB_INFORMATION_BACKGROUND));
    QCOMPARE(dialog.size(), QSize(348, 315));  // a later bitmap does not resize
    // The stored bitmap is the new one, although the window kept the size of the old.
    QCOMPARE(dialog.BitmapSize(), QSize(381, 276));
}

// Separates the result from the effect. A null image and an unknown id return true, an image that
// cannot be used returns false, and in these three cases the previous bitmap is gone. A good
// bitmap is set again before each case, so that HasBitmap shows the loss.
void TestSkinDialog::setBitmapResults() {
    SkinDialog dialog;
    QVERIFY(dialog.SetBitmap(IDB_MAIN_BACKGROUND));
    QVERIFY(dialog.HasBitmap());

    QVERIFY(dialog.SetBitmap(QImage()));  // null: no background, and that is no failure
    QVERIFY(!dialog.HasBitmap());

    QVERIFY(dialog.SetBitmap(IDB_MAIN_BACKGROUND));
    QVERIFY(dialog.SetBitmap(999));  // no such bitmap: the plain background, still true
    QVERIFY(!dialog.HasBitmap());

    QVERIFY(dialog.SetBitmap(IDB_MAIN_BACKGROUND));
    QImage noColours(16, 16, QImage::Format_Indexed8);  // pixels without a colour table
    // The pixels hold index 3, for which there is no colour yet.
    noColours.fill(3);
    QVERIFY(!dialog.SetBitmap(noColours));
    QVERIFY(!dialog.HasBitmap());

    QImage withColours = noColours;
    // Four entries, the fewest that give index 3 a colour. The image is a copy, so noColours stays
    // without a table.
    withColours.setColorTable({qRgb(0, 0, 0), qRgb(1, 1, 1), qRgb(2, 2, 2), qRgb(9, 8, 7)});
    QVERIFY(dialog.SetBitmap(withColours));
    QVERIFY(dialog.HasBitmap());
}

void TestSkinDialog::colourKeyCutsKeyPixelsOut() {
    SkinDialog dialog;
    const QRect keyBlock(0, 0, 20, 10);
    QVERIFY(dialog.SetBitmap(KeyedBitmap(QSize(100, 80), keyBlock)));
    // The bitmap is 100 wide, so x from 100 to 119 has no bitmap pixel that could match the key.
    dialog.resize(120, 80);  // wider than the bitmap: the strip beyond it stays

    dialog.SetTransparentColor(SKIN_TRANSPARENT_KEY, true);
    const QRegion shown = dialog.mask();
    QVERIFY(!shown.contains(QPoint(0, 0)));
    // (19, 9) is the last pixel of the block; its neighbours to the right and below must stay,
    // which catches a cut that is one pixel off.
    QVERIFY(!shown.contains(QPoint(19, 9)));
    QVERIFY(shown.contains(QPoint(20, 9)));
    QVERIFY(shown.contains(QPoint(19, 10)));
    QVERIFY(shown.contains(QPoint(110, 5)));
    // What is missing from the window must be the block exactly, with no other hole.
    QCOMPARE(QRegion(dialog.rect()) - shown, QRegion(keyBlock));

    // The cut follows a new bitmap while the key is on.
    QVERIFY(dialog.SetBitmap(KeyedBitmap(QSize(100, 80), QRect(50, 50, 5, 5))));
    QCOMPARE(QRegion(dialog.rect()) - dialog.mask(), QRegion(50, 50, 5, 5));

    // Turning the key off forgets the colour as well as the mask.
    dialog.SetTransparentColor(SKIN_TRANSPARENT_KEY, false);
    QVERIFY(dialog.mask().isEmpty());
    QVERIFY(!dialog.TransparentColor().has_value());

    // A key given without alpha still matches the bitmap's opaque pixels.
    dialog.SetTransparentColor(SKIN_TRANSPARENT_KEY & 0x00FFFFFF, true);
    QVERIFY(!dialog.mask().contains(QPoint(52, 52)));
}

void TestSkinDialog::backgroundAndLabelsShowTheBitmap() {
    SkinDialog dialog;
    QImage bitmap(200, 120, QImage::Format_RGB32);
    for (int y = 0; y < bitmap.height(); ++y) {
        // Each pixel's colour is its own position, so a background that is shifted, scaled or
        // tiled from the wrong corner gives a wrong value. Blue is 90 throughout, so no pixel is
        // black and the later search for ink cannot find the background.
        for (int x = 0; x < bitmap.width(); ++x) bitmap.setPixel(x, y, qRgb(x, y, 90));
    }
    QVERIFY(dialog.SetBitmap(bitmap));
    // Gives the window the bitmap's size, so that (199, 119) is its bottom right corner.
    dialog.SetStyle(SKINSTYLE_RESIZE);
    auto* label = new QLabel(QStringLiteral("Serial Number"), &dialog);
    label->setGeometry(20, 40, 150, 30);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // A grab is in device pixels, so its size equals the bitmap's only at a device pixel ratio of
    // 1.
    const QImage shot = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shot.size(), bitmap.size());
    for (QPoint p : {QPoint(0, 0), QPoint(199, 119), QPoint(100, 10)}) {
        QCOMPARE(shot.pixel(p), bitmap.pixel(p));
    }
    // Inside the label, away from its glyphs, the bitmap shows through.
    for (QPoint p : {QPoint(160, 65), QPoint(21, 68)}) {
        QCOMPARE(shot.pixel(p), bitmap.pixel(p));
    }
    // The glyphs themselves are drawn in the label's black.
    bool ink = false;
    // Stops at the first black pixel in the left part of the label. One is enough, as smoothed
    // edges of the glyphs need not be pure black.
    for (int x = 20; x < 100 && !ink; ++x) {
        for (int y = 40; y < 70 && !ink; ++y) ink = shot.pixel(x, y) == qRgb(0, 0, 0);
    }
    QVERIFY(ink);
}

// The window moves only with easy move on and the press on the background; a press on a child
// control belongs to that control.
void TestSkinDialog::draggingTheBackgroundMovesTheWindow_data() {
    QTest::addColumn<bool>("easyMove");
    QTest::addColumn<bool>("onButton");
    QTest::addColumn<bool>("moves");
    QTest::newRow("background") << true << false << true;
    QTest::newRow("button") << true << true << false;
    QTest::newRow("easy move off") << false << false << false;
}

void TestSkinDialog::draggingTheBackgroundMovesTheWindow() {
    QFETCH(bool, easyMove);
    QFETCH(bool, onButton);
    QFETCH(bool, moves);
    SkinDialog dialog;
    QVERIFY(dialog.SetBitmap(IDB_CONFIGURE_BACKGROUND));
    dialog.SetStyle(SKINSTYLE_RESIZE);
    // Set in each row, also to true, so the test does not rely on the default.
    dialog.SetEasyMove(easyMove);
    auto* button = new QPushButton(QStringLiteral("OK"), &dialog);
    button->setGeometry(200, 200, 80, 24);
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // (210, 210) lies inside the button, which starts at (200, 200); (50, 60) is clear of it.
    const QPoint start = onButton ? QPoint(210, 210) : QPoint(50, 60);
    QWidget* target = onButton ? static_cast<QWidget*>(button) : &dialog;
    // Fixed before the drag starts. With the window at (100, 100), the background press is at
    // (150, 160) on the screen.
    const QPoint startGlobal = dialog.mapToGlobal(start);
    QTest::mousePress(target, Qt::LeftButton, {}, target->mapFromGlobal(startGlobal));
    // Aim at fixed screen points: the window moves under the pointer as it is dragged.
    for (QPoint step : {QPoint(10, 5), QPoint(25, 15), QPoint(40, 30)}) {
        const QPoint global = startGlobal + step;
        // Mapped afresh for each step. Once the window has moved by (10, 5), the same screen point
        // has other local coordinates than before.
        QTest::mouseMove(target, target->mapFromGlobal(global));
    }
    QTest::mouseRelease(target, Qt::LeftButton, {},
                        target->mapFromGlobal(startGlobal + QPoint(40, 30)));
    // The window ends at its start plus the last offset, (100, 100) + (40, 30). Steps added up by
    // mistake would give an offset of (75, 50).
    QCOMPARE(dialog.pos(), moves ? QPoint(140, 130) : QPoint(100, 100));
}

QTEST_MAIN(TestSkinDialog)
#include "SkinDialogTest.moc"
