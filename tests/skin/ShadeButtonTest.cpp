// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QTest>
#include <array>
#include <vector>

#include "SkinTestSupport.h"
#include "skin/ButtonDressing.h"
#include "skin/CursorResource.h"
#include "skin/FaceShader.h"
#include "skin/ShadeButton.h"
#include "skin/ShadeRandom.h"

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// The whole block, header and colour table as well as pixels, so two faces compare equal only if
// their sizes, colours and grain all agree.
std::vector<std::uint8_t> Bytes(const DibSurface& s) {
    return std::vector<std::uint8_t>(s.Block(), s.Block() + s.TotalBytes());
}

// Pixels alone, with any padding at the row ends. This can match between faces whose colour tables
// differ, as the normal and hover faces of one button do.
std::vector<std::uint8_t> PixelBytes(const DibSurface& s) {
    return std::vector<std::uint8_t>(s.Pixels(), s.Pixels() + s.RowStride() * s.Height());
}

// The colour table starts 40 bytes into the block, after the header, and holds four bytes an entry
// in the order blue, green, red. Entry 2, for example, is read from byte 48.
QColor Entry(const DibSurface& s, int index) {
    const std::uint8_t* e = s.Block() + 40 + 4 * index;
    return QColor(e[2], e[1], e[0]);
}

// The colour a face shows at picture point (x, y), y counted from the top.
QRgb FaceColor(const DibSurface& s, int x, int y) {
    // Rows are stored bottom up, so in a face 26 high the picture's top row, y = 0, is stored row
    // 25. Each byte is an index into the colour table, which holds for 8-bit faces only.
    const int index = s.Pixels()[(s.Height() - 1 - y) * s.RowStride() + x];
    return Entry(s, index).rgb();
}

// The bottom row is stored first, so its pixels need no row offset.
int BottomPixel(const DibSurface& s, int x) { return s.Pixels()[x]; }

// A dialog with four buttons in a row, 110 pixels apart, at x = 10, 120, 230 and 340. The dialog
// owns the buttons, so the pointers hold as long as the Stage does. No faces are built here; a
// test builds them itself or through the dressing.
struct Stage {
    QDialog dialog;
    std::array<ShadeButton*, 4> buttons{};

    Stage() {
        dialog.setGeometry(100, 100, 460, 80);
        const char* captions[] = {"Scan", "Information", "Configure", "Exit"};
        for (int i = 0; i < 4; ++i) {
            buttons[i] = new ShadeButton(QString::fromLatin1(captions[i]), &dialog);
            buttons[i]->setGeometry(10 + 110 * i, 20, 96, 26);
        }
    }

    // False if the dialog does not become active before the wait times out; callers stop the test
    // on that.
    bool Show() {
        dialog.show();
        dialog.activateWindow();
        return QTest::qWaitForWindowActive(&dialog);
    }
};

}  // namespace

// Qt Test runs initTestCase first and calls each test once for every row of its _data slot. The
// early tests read the built faces byte by byte, the middle ones compare a rendered button with
// those faces, and the last two check the dressing of all four buttons.
class ShadeButtonTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void facesFromButtonAndDesktop();
    void hoverPercent_data();
    void hoverPercent();
    void tintPercent_data();
    void tintPercent();
    void rebuildReplacesFaces();
    void sameInputsGiveIdenticalFaces();
    void drawnFace_data();
    void drawnFace();
    void noFaceBeforeBuild();
    void oversizedButtonGetsNoFaces();
    void mainButtonDressing();
    void dressedCaptionColours();
};

// The ramp's ends and middle come from these palette colours, so they must be in place before a
// test builds a face. Antialiasing is off because later tests count caption pixels by their exact
// colour.
void ShadeButtonTest::initTestCase() {
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Dark, SHADOW);
    palette.setColor(QPalette::Button, FACE);
    palette.setColor(QPalette::Light, HIGHLIGHT);
    palette.setColor(QPalette::ButtonText, Qt::black);
    QApplication::setPalette(palette);
    QFont font = QApplication::font();
    font.setStyleStrategy(QFont::NoAntialias);
    QApplication::setFont(font);
}

// The expected pixel values are literals, which works because a default-constructed ShadeRandom
// starts the same sequence each time.
void ShadeButtonTest::facesFromButtonAndDesktop() {
    ShadeButton button;
    button.resize(40, 23);
    ShadeRandom random;
    button.BuildFaces(SHADE_VERTICAL, 8, 10, 0, Qt::black, random);

    const DibSurface& normal = button.NormalFace();
    QCOMPARE(normal.Width(), 40);
    QCOMPARE(normal.Height(), 23);
    QCOMPARE(normal.BitCount(), std::uint16_t{8});
    QCOMPARE(Entry(normal, 0), SHADOW);
    QCOMPARE(Entry(normal, 128), FACE);
    QCOMPARE(Entry(normal, 255), HIGHLIGHT);

    // Bottom row: 8 - 8 + R() / 2047 for the first values of the sequence.
    const std::array<int, 10> bottom = {0, 9, 3, 12, 9, 7, 5, 14, 13, 11};
    for (int x = 0; x < 10; ++x) {
        QCOMPARE(BottomPixel(normal, x), bottom[x]);
    }

    // The hover face: the same pixels, colours 10 percent toward the highlight.
    const DibSurface& hover = button.HoverFace();
    QCOMPARE(PixelBytes(hover), PixelBytes(normal));
    // With a shadow of 128 and a highlight of 255, for instance, 10 percent gives 128 + 127 * 10 /
    // 100 = 140, the fraction dropped. Entry 255 is the highlight already and cannot move.
    QCOMPARE(Entry(hover, 0), QColor(140, 140, 140));
    QCOMPARE(Entry(hover, 128), QColor(216, 212, 205));
    QCOMPARE(Entry(hover, 255), HIGHLIGHT);
}

void ShadeButtonTest::hoverPercent_data() {
    QTest::addColumn<int>("percent");
    QTest::addColumn<QColor>("entry0");
    QTest::newRow("0 keeps the normal colours") << 0 << SHADOW;
    // The percentage is cut to its low byte first and limited to 100 after that: 300 - 256 = 44.
    // Limiting first would turn 300 into 100 and fail this row.
    QTest::newRow("300 acts as 44") << 300 << QColor(183, 183, 183);
    QTest::newRow("150 acts as 100") << 150 << HIGHLIGHT;
    QTest::newRow("356 acts as 100") << 356 << HIGHLIGHT;
}

void ShadeButtonTest::hoverPercent() {
    QFETCH(int, percent);
    QFETCH(QColor, entry0);
    ShadeButton button;
    button.resize(12, 6);
    ShadeRandom random;
    button.BuildFaces(SHADE_NOISE, 8, percent, 0, Qt::black, random);
    QCOMPARE(Entry(button.HoverFace(), 0), entry0);
    // At 0 percent the two faces must agree in every byte, not just in the entry checked above.
    if (percent == 0) {
        QCOMPARE(Bytes(button.HoverFace()), Bytes(button.NormalFace()));
    }
}

void ShadeButtonTest::tintPercent_data() {
    QTest::addColumn<int>("percent");
    QTest::addColumn<QColor>("normal0");
    QTest::addColumn<QColor>("normal255");
    QTest::addColumn<QColor>("hover0");
    const QColor tint(10, 20, 30);
    QTest::newRow("0 leaves the ramp") << 0 << SHADOW << HIGHLIGHT << QColor(140, 140, 140);
    // The tint goes into the ramp first and the hover step works on the result: red 69 moves a
    // tenth of the way to 255, 69 + 18 = 87.
    QTest::newRow("50 halfway") << 50 << QColor(69, 74, 79) << QColor(132, 137, 142)
                                << QColor(87, 92, 96);
    // Hover still moves toward the untinted highlight. Were the target tinted too, the hover entry
    // would stay at the tint instead of reaching 34, 43, 52.
    QTest::newRow("100 gives the tint everywhere") << 100 << tint << tint << QColor(34, 43, 52);
    QTest::newRow("255 acts as 100") << 255 << tint << tint << QColor(34, 43, 52);
    QTest::newRow("356 counts by its low byte, 100") << 356 << tint << tint << QColor(34, 43, 52);
}

void ShadeButtonTest::tintPercent() {
    QFETCH(int, percent);
    QFETCH(QColor, normal0);
    QFETCH(QColor, normal255);
    QFETCH(QColor, hover0);
    ShadeButton button;
    button.resize(12, 6);
    ShadeRandom random;
    button.BuildFaces(SHADE_VERTICAL, 8, 10, percent, QColor(10, 20, 30), random);
    QCOMPARE(Entry(button.NormalFace(), 0), normal0);
    QCOMPARE(Entry(button.NormalFace(), 255), normal255);
    QCOMPARE(Entry(button.HoverFace(), 0), hover0);
}

// Faces keep the size they were built with until BuildFaces runs again, so code that resizes a
// button has to rebuild them itself.
void ShadeButtonTest::rebuildReplacesFaces() {
    ShadeButton button;
    button.resize(40, 23);
    ShadeRandom random;
    button.BuildFaces(SHADE_VERTICAL, 8, 10, 0, Qt::black, random);
    // A new size alone does not rebuild.
    button.resize(60, 30);
    QCOMPARE(button.NormalFace().Width(), 40);
    button.BuildFaces(SHADE_HORIZONTAL, 8, 10, 0, Qt::black, random);
    QCOMPARE(button.NormalFace().Width(), 60);
    QCOMPARE(button.NormalFace().Height(), 30);
    QCOMPARE(button.HoverFace().Width(), 60);
    QCOMPARE(button.HoverFace().Height(), 30);
}

// Each run makes new buttons and a new generator, so anything carried over from the first run into
// the second would show as a difference in the final comparison.
void ShadeButtonTest::sameInputsGiveIdenticalFaces() {
    std::vector<std::uint8_t> runs[2];
    for (auto& run : runs) {
        ShadeButton first;
        ShadeButton second;
        first.resize(96, 26);
        second.resize(96, 26);
        ShadeRandom random;
        first.BuildFaces(SHADE_VERTICAL, 8, 10, 0, Qt::black, random);
        second.BuildFaces(SHADE_VERTICAL, 8, 10, 0, Qt::black, random);
        // One generator for both: the second takes the next stretch, so only the grain differs.
        QVERIFY(PixelBytes(first.NormalFace()) != PixelBytes(second.NormalFace()));
        for (int i = 0; i < 256; ++i) {
            QCOMPARE(Entry(second.NormalFace(), i), Entry(first.NormalFace(), i));
        }
        // All four faces go end to end into one buffer, in the same order in both runs.
        run = Bytes(first.NormalFace());
        const std::vector<std::uint8_t> rest[] = {
            Bytes(first.HoverFace()), Bytes(second.NormalFace()), Bytes(second.HoverFace())};
        for (const auto& face : rest) {
            run.insert(run.end(), face.begin(), face.end());
        }
    }
    QCOMPARE(runs[1], runs[0]);
}

// Being lit picks the face, and the shift needs both states: a button pressed without the pointer
// over it keeps the normal face in place.
void ShadeButtonTest::drawnFace_data() {
    QTest::addColumn<bool>("lit");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<bool>("hoverFace");
    QTest::addColumn<int>("shift");
    QTest::newRow("pointer away: normal face") << false << false << false << 0;
    QTest::newRow("pointer over: hover face") << true << false << true << 0;
    QTest::newRow("over and pressed: hover face one pixel right and down")
        << true << true << true << 1;
    QTest::newRow("pressed by the keyboard: normal face") << false << true << false << 0;
}

void ShadeButtonTest::drawnFace() {
    QFETCH(bool, lit);
    QFETCH(bool, pressed);
    QFETCH(bool, hoverFace);
    QFETCH(int, shift);
    Stage stage;
    QVERIFY(stage.Show());
    ShadeButton* button = stage.buttons[0];
    // Without a caption, every pixel inside the frame has to come from the face.
    button->setText(QString());
    ShadeRandom random;
    button->BuildFaces(SHADE_VERTICAL, 8, 30, 0, Qt::black, random);
    if (lit) {
        Move(button, QPoint(5, 5));
        QVERIFY(button->IsLit());
    }
    button->setDown(pressed);

    const QImage image = Render(button);
    const DibSurface& face = hoverFace ? button->HoverFace() : button->NormalFace();
    // Inside the frame every pixel is the face's, moved by the shift.
    for (int y = 1; y < image.height() - 1; ++y) {
        // Starting at 1 skips the frame and also keeps the shifted lookup in range: with a shift
        // of 1, picture point (1, 1) shows face point (0, 0).
        for (int x = 1; x < image.width() - 1; ++x) {
            QCOMPARE(image.pixel(x, y), FaceColor(face, x - shift, y - shift));
        }
    }
    // At rest no frame covers the corner, so the face reaches the very edge.
    if (!lit && !pressed) {
        QCOMPARE(image.pixel(0, 0), FaceColor(face, 0, 0));
    }
}

// A lit button without faces must still draw, with the backdrop showing where the face would be.
void ShadeButtonTest::noFaceBeforeBuild() {
    Stage stage;
    QVERIFY(stage.Show());
    ShadeButton* button = stage.buttons[0];
    Move(button, QPoint(5, 5));
    const QImage image = Render(button);
    QCOMPARE(QColor(image.pixel(2, 2)), BACKDROP);
    QCOMPARE(QColor(image.pixel(0, 0)), HIGHLIGHT);  // the frame still comes
    QVERIFY(Count(image, Qt::black) > 20);           // and the caption
}

// Valid faces are built first so that the refused build has something to clear: after it both
// faces must be empty, not left over from the old size.
void ShadeButtonTest::oversizedButtonGetsNoFaces() {
    ShadeButton button;
    button.resize(40, 23);
    ShadeRandom random;
    button.BuildFaces(SHADE_VERTICAL, 8, 10, 0, Qt::black, random);
    button.resize(FaceShader::MAX_SIDE + 1, 2);
    button.BuildFaces(SHADE_VERTICAL, 8, 10, 0, Qt::black, random);
    QVERIFY(button.NormalFace().IsEmpty());
    QVERIFY(button.HoverFace().IsEmpty());
}

// Dresses a new set of buttons twice and replays the random sequence alongside, to show that the
// dressing starts the sequence afresh each time and shares it among the four buttons.
void ShadeButtonTest::mainButtonDressing() {
    std::vector<std::uint8_t> runs[2];
    for (auto& run : runs) {
        Stage stage;
        auto [scan, information, configure, exit] = stage.buttons;
        // One width differs from the rest, so each face must follow its own button's size, and the
        // stretches differ in length: 120 * 26 = 3120 values here against 96 * 26 = 2496.
        information->resize(120, 26);
        DressMainButtons(*scan, *information, *configure, *exit);

        ShadeRandom sequence;
        for (ShadeButton* button : {scan, information, configure, exit}) {
            QCOMPARE(button->StateColor(BTNCOLOR_TEXT_NORMAL), QColor(Qt::black));
            QCOMPARE(button->StateColor(BTNCOLOR_TEXT_HOT), QColor(64, 98, 102));
            QCOMPARE(button->cursor().shape(), Qt::BitmapCursor);  // the program's hand, 158
            QCOMPARE(button->cursor().hotSpot(), QPoint(5, 0));
            const DibSurface& face = button->NormalFace();
            QCOMPARE(face.Width(), button->width());
            QCOMPARE(face.Height(), 26);
            QCOMPARE(Entry(button->HoverFace(), 0), QColor(140, 140, 140));
            // Each button takes the next stretch of one sequence, in dressing order: its
            // bottom-left pixel is 8 - 8 + R() / 2047 for the first value of its stretch.
            QCOMPARE(BottomPixel(face, 0), sequence.Next() / 2047);
            // A face uses one value per pixel, and the comparison above took the first, hence the
            // start at 1. The hover face reuses the normal face's pixels and takes none. Skipping
            // one value too few or too many would put the next button's check out of step.
            for (int i = 1; i < face.Width() * face.Height(); ++i) {
                sequence.Next();
            }
            const std::vector<std::uint8_t> bytes = Bytes(face);
            run.insert(run.end(), bytes.begin(), bytes.end());
        }
    }
    QCOMPARE(runs[1], runs[0]);
}

// The caption changes colour completely between rest and hover. The zero counts also rely on
// neither the face nor the frame containing that exact colour.
void ShadeButtonTest::dressedCaptionColours() {
    Stage stage;
    QVERIFY(stage.Show());
    auto [scan, information, configure, exit] = stage.buttons;
    DressMainButtons(*scan, *information, *configure, *exit);
    const QColor hot(64, 98, 102);

    const QImage rest = Render(scan);
    // A loose lower bound, since the number of caption pixels depends on the font.
    QVERIFY(Count(rest, Qt::black) > 20);
    QCOMPARE(Count(rest, hot), 0);

    Move(scan, QPoint(5, 5));
    const QImage lit = Render(scan);
    QVERIFY(Count(lit, hot) > 20);
    QCOMPARE(Count(lit, Qt::black), 0);
}

// Supplies a main that creates the QApplication, which must exist before initTestCase sets the
// palette and before a widget is made.
QTEST_MAIN(ShadeButtonTest)
#include "ShadeButtonTest.moc"
