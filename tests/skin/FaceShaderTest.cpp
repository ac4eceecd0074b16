// SPDX-License-Identifier: MIT
#include <QColor>
#include <QTest>
#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "skin/DibSurface.h"
#include "skin/FaceShader.h"
#include "skin/ShadeRamp.h"
#include "skin/ShadeRandom.h"

using namespace quorvane;

namespace {

// A random source that counts its calls and answers from a script, then with a fixed value.
struct ScriptedSource {
    // Answers for the first calls, in call order. The tests fill this struct by braces, so the
    // order of script and otherwise matters.
    std::vector<int> script;
    int otherwise = 0;
    // Counts calls beyond the script too, so a test can check how many random values an effect
    // uses.
    int calls = 0;

    // The returned function holds a pointer to this object, so the source must stay alive and in
    // place while shading runs. The count remains readable here afterwards.
    FaceShader::RandomSource Fn() {
        return [this] {
            const int i = calls++;
            return i < static_cast<int>(script.size()) ? script[i] : otherwise;
        };
    }
};

// For N = 8 the divisor Q is 2047: a random value of 8 * 2047 adds no grain.
constexpr int NO_GRAIN_N8 = 8 * 2047;

// Row r counts from the bottom, as the rows are stored: r = 0 is the lowest row of the picture.
// Neither coordinate is checked.
int At(const DibSurface& face, int x, int r) { return face.Pixels()[r * face.RowStride() + x]; }

// Takes whole rows with their padding, so two faces compare equal if every stored byte agrees.
std::vector<std::uint8_t> Pixels(const DibSurface& face) {
    return std::vector<std::uint8_t>(face.Pixels(),
                                     face.Pixels() + face.Height() * face.RowStride());
}

// The shader exists for this one call, so nothing but the surface and the random source carries
// over between shadings.
void Shade(DibSurface& face, int effect, int noise, FaceShader::RandomSource random) {
    FaceShader(face, noise, std::move(random)).Shade(effect);
}

}  // namespace

// Checks the random generator, the shade ramp and each effect of the shader. Most effect tests
// replace the generator by a ScriptedSource whose constant value cancels the grain, which leaves
// the bare shade to compare. Others use a chosen value to expose the grain step, the visiting
// order or the number of calls.
class FaceShaderTest : public QObject {
    Q_OBJECT

private slots:
    void generatorSequence();
    void ramp_data();
    void ramp();
    void verticalRowsOn23Rows();
    void vcurveRowsOn23Rows();
    void effectFigures_data();
    void effectFigures();
    void grainStep_data();
    void grainStep();
    void visitingOrder_data();
    void visitingOrder();
    void noiseCountsByLowByte();
    void outOfRangeEffectsAreNoise();
    void barrelWithoutBandsGrainsTwice();
    void barrelBands();
    void brushedStroke();
    void degenerateFacesAreSafe();
};

void FaceShaderTest::generatorSequence() {
    ShadeRandom random;
    const std::array<int, 10> first = {41,    18467, 6334,  26500, 19169,
                                       15724, 11478, 29358, 26962, 24464};
    for (int expected : first) {
        QCOMPARE(random.Next(), expected);
    }
    // Ten values are already taken and this loop takes 989 more, so the check after it reads
    // number 1000.
    for (int i = 10; i < 999; ++i) {
        const int v = random.Next();
        QVERIFY(v >= 0 && v <= ShadeRandom::MAX_VALUE);
    }
    QCOMPARE(random.Next(), 12249);  // the thousandth value
}

// Indexes 0 to 127 run from shadow to face in 128ths, and 128 to 255 from face to highlight in
// 127ths, fractions dropped. Red at 64 is 128 + 84 * 64 / 128 = 170; at 200 it is 212 + 43 * 72 /
// 127 = 236.
void FaceShaderTest::ramp_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("0 is the shadow") << 0 << QColor(128, 128, 128);
    QTest::newRow("1") << 1 << QColor(128, 128, 128);
    QTest::newRow("64") << 64 << QColor(170, 168, 164);
    QTest::newRow("127") << 127 << QColor(211, 207, 199);
    QTest::newRow("128 is the face") << 128 << QColor(212, 208, 200);
    QTest::newRow("200") << 200 << QColor(236, 234, 231);
    QTest::newRow("254") << 254 << QColor(254, 254, 254);
    QTest::newRow("255 is the highlight") << 255 << QColor(255, 255, 255);
}

void FaceShaderTest::ramp() {
    QFETCH(int, index);
    QFETCH(QColor, expected);
    DibSurface face;
    face.Allocate(1, 1, 8);
    WriteShadeRamp(face, QColor(128, 128, 128), QColor(212, 208, 200), QColor(255, 255, 255));
    const std::uint8_t* entry = face.Block() + 40 + 4 * index;
    // Entries are stored blue first, so the bytes are picked in reverse to compare as red, green,
    // blue.
    QCOMPARE((std::array<int, 4>{entry[2], entry[1], entry[0], entry[3]}),
             (std::array<int, 4>{expected.red(), expected.green(), expected.blue(), 0}));
}

void FaceShaderTest::verticalRowsOn23Rows() {
    // The figures follow 8 + r * 239 / 23 with the fraction dropped: r = 11 gives 8 + 114 = 122.
    // Dividing by the 23 rows, not by 22, keeps the top row at 236, short of 247.
    const std::array<int, 23> rows = {8,   18,  28,  39,  49,  59,  70,  80,  91,  101, 111, 122,
                                      132, 143, 153, 163, 174, 184, 195, 205, 215, 226, 236};
    DibSurface face;
    face.Allocate(3, 23, 8);
    ScriptedSource source{{}, NO_GRAIN_N8};
    Shade(face, SHADE_VERTICAL, 8, source.Fn());
    for (int r = 0; r < 23; ++r) {
        for (int x = 0; x < 3; ++x) {
            QCOMPARE(At(face, x, r), rows[r]);
        }
    }
    // One random value is drawn for each pixel, even though all of them cancel out.
    QCOMPARE(source.calls, 3 * 23);
}

void FaceShaderTest::vcurveRowsOn23Rows() {
    DibSurface face;
    face.Allocate(2, 23, 8);
    ScriptedSource source{{}, NO_GRAIN_N8};
    Shade(face, SHADE_VCURVE, 8, source.Fn());
    QCOMPARE(At(face, 0, 0), 11);
    QCOMPARE(At(face, 1, 22), 217);
    // The curve is level at 128 across the middle rows and leaves it on both sides, so rows 8 and
    // 15 pin down where the level part ends.
    for (int r = 9; r <= 14; ++r) {
        QCOMPARE(At(face, 0, r), 128);
    }
    QCOMPARE(At(face, 0, 8), 126);
    QCOMPARE(At(face, 0, 15), 130);
}

void FaceShaderTest::effectFigures_data() {
    QTest::addColumn<int>("effect");
    QTest::addColumn<int>("noise");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("expected");
    // All on a 40 x 20 face without grain.
    QTest::newRow("diagonal, bottom-left") << SHADE_DIAGONAL << 8 << 0 << 0 << 127;
    QTest::newRow("diagonal, top-right") << SHADE_DIAGONAL << 8 << 39 << 19 << 123;
    QTest::newRow("horizontal, left") << SHADE_HORIZONTAL << 8 << 0 << 5 << 247;
    // The shade follows 8 + (40 - x) * 239 / 40: the last column gives 8 + 5 = 13, the fraction of
    // 5.975 being dropped.
    QTest::newRow("horizontal, right") << SHADE_HORIZONTAL << 8 << 39 << 5 << 13;
    QTest::newRow("hcurve, left column with N = 8") << SHADE_HCURVE << 8 << 0 << 3 << 248;
    // The left column is 256 - N: 248 for N = 8, but 256 for N = 0, which a byte stores as 0.
    QTest::newRow("hcurve, left column with N = 0 wraps") << SHADE_HCURVE << 0 << 0 << 3 << 0;
    QTest::newRow("hcurve, right column truncates") << SHADE_HCURVE << 8 << 39 << 3 << 27;
    QTest::newRow("corner, top-left clamped to T") << SHADE_CORNER << 8 << 0 << 19 << 247;
    QTest::newRow("corner, bottom-right clamped to N") << SHADE_CORNER << 8 << 39 << 0 << 8;
    QTest::newRow("corner, middle") << SHADE_CORNER << 8 << 20 << 10 << 128;
    QTest::newRow("noise") << SHADE_NOISE << 8 << 7 << 7 << 128;
}

void FaceShaderTest::effectFigures() {
    QFETCH(int, effect);
    QFETCH(int, noise);
    QFETCH(int, x);
    QFETCH(int, r);
    QFETCH(int, expected);
    DibSurface face;
    face.Allocate(40, 20, 8);
    // With N = 0 a random value of 0 adds no grain; with N = 8 it takes 8 * 2047 to cancel the 8
    // that is subtracted.
    ScriptedSource source{{}, noise == 0 ? 0 : NO_GRAIN_N8};
    Shade(face, effect, noise, source.Fn());
    QCOMPARE(At(face, x, r), expected);
    QCOMPARE(source.calls, 40 * 20);
}

// The grain adds R / Q and subtracts N, where Q is 32767 / (2 * N), or 32767 for N = 0. With N =
// 8, Q is 2047, so R = 16 * 2047 gives 16 - 8 = +8 and one less gives +7. The sum is stored modulo
// 256.
void FaceShaderTest::grainStep_data() {
    QTest::addColumn<int>("noise");
    QTest::addColumn<int>("random");
    QTest::addColumn<int>("expected");
    QTest::newRow("N = 0 adds nothing below 32767") << 0 << 32766 << 128;
    QTest::newRow("N = 0 adds 1 at 32767") << 0 << 32767 << 129;
    QTest::newRow("N = 8 lowest") << 8 << 0 << 120;
    QTest::newRow("N = 8 just below 16 * 2047") << 8 << 16 * 2047 - 1 << 135;
    QTest::newRow("N = 8 at 16 * 2047") << 8 << 16 * 2047 << 136;
    QTest::newRow("N = 255 wraps below 0") << 255 << 0 << 129;  // 128 - 255 modulo 256
}

void FaceShaderTest::grainStep() {
    QFETCH(int, noise);
    QFETCH(int, random);
    QFETCH(int, expected);
    DibSurface face;
    face.Allocate(2, 2, 8);
    ScriptedSource source{{}, random};
    Shade(face, SHADE_NOISE, noise, source.Fn());
    QCOMPARE(At(face, 1, 1), expected);
}

void FaceShaderTest::visitingOrder_data() {
    QTest::addColumn<int>("effect");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("r");
    // The second random value goes to the second pixel visited.
    QTest::newRow("noise, rows bottom-up") << SHADE_NOISE << 1 << 0;
    QTest::newRow("diagonal, rows bottom-up") << SHADE_DIAGONAL << 1 << 0;
    QTest::newRow("vertical, rows bottom-up") << SHADE_VERTICAL << 1 << 0;
    QTest::newRow("horizontal, columns") << SHADE_HORIZONTAL << 0 << 1;
    QTest::newRow("vcurve, rows bottom-up") << SHADE_VCURVE << 1 << 0;
    QTest::newRow("hcurve, columns") << SHADE_HCURVE << 0 << 1;
    QTest::newRow("corner, rows bottom-up") << SHADE_CORNER << 1 << 0;
}

void FaceShaderTest::visitingOrder() {
    QFETCH(int, effect);
    QFETCH(int, x);
    QFETCH(int, r);
    DibSurface plain;
    plain.Allocate(3, 3, 8);
    ScriptedSource flat{{}, NO_GRAIN_N8};
    Shade(plain, effect, 8, flat.Fn());

    DibSurface bumped;
    bumped.Allocate(3, 3, 8);
    // The first pixel visited gets no grain, the second gets 16 - 8 = +8 and the rest none, so the
    // one pixel that differs from the plain face is the second visited.
    ScriptedSource bump{{NO_GRAIN_N8, 16 * 2047}, NO_GRAIN_N8};
    Shade(bumped, effect, 8, bump.Fn());

    for (int px = 0; px < 3; ++px) {
        for (int pr = 0; pr < 3; ++pr) {
            const int plus = (px == x && pr == r) ? 8 : 0;
            // The shader stores the low byte, so the expected sum has to wrap in the same way.
            QCOMPARE(At(bumped, px, pr), (At(plain, px, pr) + plus) & 0xFF);
        }
    }
}

void FaceShaderTest::noiseCountsByLowByte() {
    DibSurface eight;
    eight.Allocate(10, 10, 8);
    ShadeRandom first;
    Shade(eight, SHADE_VERTICAL, 8, [&] { return first.Next(); });

    DibSurface masked;
    masked.Allocate(10, 10, 8);
    // A generator of its own restarts the sequence; sharing the first one would give this face
    // different grain. 264 and 8 have the same low byte.
    ShadeRandom second;
    Shade(masked, SHADE_VERTICAL, 264, [&] { return second.Next(); });
    QCOMPARE(Pixels(masked), Pixels(eight));
}

void FaceShaderTest::outOfRangeEffectsAreNoise() {
    std::vector<std::vector<std::uint8_t>> faces;
    for (int effect : {0, 9, -1}) {
        DibSurface face;
        face.Allocate(6, 2, 8);
        // Each face starts the sequence afresh, so faces drawn as noise must match byte for byte.
        ShadeRandom random;
        Shade(face, effect, 8, [&] { return random.Next(); });
        faces.push_back(Pixels(face));
    }
    QCOMPARE(faces[1], faces[0]);
    QCOMPARE(faces[2], faces[0]);
    // 128 + R() / 2047 - 8 for R() = 41, 18467, 6334, 26500.
    QCOMPARE((std::vector<int>{faces[0][0], faces[0][1], faces[0][2], faces[0][3]}),
             (std::vector<int>{120, 129, 123, 132}));
}

void FaceShaderTest::barrelWithoutBandsGrainsTwice() {
    // Five pixels wide: no side bands, and each pixel gets the grain step of both passes.
    DibSurface face;
    face.Allocate(5, 4, 8);
    // 9 * 2047 gives 9 - 8 = +1 in each grain step, so the two passes together lift each pixel by
    // 2.
    ScriptedSource plusOne{{}, 9 * 2047};
    Shade(face, SHADE_BARREL, 8, plusOne.Fn());
    QCOMPARE(plusOne.calls, 2 * 5 * 4);
    const std::array<int, 4> firstPass = {19, 114, 128, 142};
    for (int r = 0; r < 4; ++r) {
        for (int x = 0; x < 5; ++x) {
            QCOMPARE(At(face, x, r), firstPass[r] + 2);
        }
    }
}

void FaceShaderTest::barrelBands() {
    DibSurface face;
    face.Allocate(60, 20, 8);
    ScriptedSource source{{}, NO_GRAIN_N8};
    Shade(face, SHADE_BARREL, 8, source.Fn());
    // Mid-height: the left band reaches ten columns in, the right band starts at column 51.
    QCOMPARE(At(face, 0, 10), 247);
    QCOMPARE(At(face, 9, 10), 132);
    QCOMPARE(At(face, 10, 10), 128);
    QCOMPARE(At(face, 50, 10), 128);
    QCOMPARE(At(face, 51, 10), 123);
    QCOMPARE(At(face, 59, 10), 20);
    // The top row: the bands are two columns narrow.
    QCOMPARE(At(face, 0, 19), 247);
    QCOMPARE(At(face, 1, 19), 235);
    QCOMPARE(At(face, 2, 19), 208);
}

void FaceShaderTest::brushedStroke() {
    // One stroke from (10, 5) with length 8 and value 40, then 199 strokes of length 0.
    ScriptedSource stroke{{10 * 819, 5 * 1638, 8 * 1638, 40 * 819}, 0};
    DibSurface face;
    face.Allocate(40, 20, 8);
    Shade(face, SHADE_BRUSHED, 8, stroke.Fn());
    QCOMPARE(stroke.calls, 800 + 40 * 20);

    // This face gets the same zeros but no stroke, so subtracting it leaves just the stroke.
    ScriptedSource none{{}, 0};
    DibSurface ramp;
    ramp.Allocate(40, 20, 8);
    Shade(ramp, SHADE_BRUSHED, 8, none.Fn());
    QCOMPARE(At(ramp, 0, 19), 193);  // E = 99: 99 + 19 * 99 / 20
    QCOMPARE(At(ramp, 39, 0), 2);

    // Points counted from the top: down-left from (10, 5), up-right from (30, 5).
    const std::vector<QPoint> strokePoints = {{10, 5}, {9, 6},  {8, 7},  {7, 8},
                                              {30, 5}, {31, 4}, {32, 3}, {33, 2}};
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool onStroke = std::find(strokePoints.begin(), strokePoints.end(),
                                            QPoint(x, y)) != strokePoints.end();
            // The stroke points count from the top while At counts rows from the bottom.
            const int r = 19 - y;
            QCOMPARE(At(face, x, r), At(ramp, x, r) + (onStroke ? 40 : 0));
        }
    }
}

void FaceShaderTest::degenerateFacesAreSafe() {
    for (int effect = 0; effect <= 8; ++effect) {
        for (QSize size : {QSize(12, 1), QSize(1, 1), QSize(0, 5), QSize(5, 0), QSize(0, 0)}) {
            DibSurface face;
            face.Allocate(size.width(), size.height(), 8);
            ShadeRandom random;
            Shade(face, effect, 8, [&] { return random.Next(); });
            // A width of 5 with height 0 must be kept, which shows that Allocate accepts zero
            // sizes and that shading such a face leaves it as it was.
            QCOMPARE(face.Width(), size.width());
        }
    }
    // A face that is not 8-bit is left alone.
    DibSurface wide;
    wide.Allocate(4, 4, 24);
    wide.FillPixels(0x42);
    ScriptedSource source{{}, 0};
    Shade(wide, SHADE_VERTICAL, 8, source.Fn());
    // No random value may be drawn for a face of another depth, so the generator's sequence does
    // not move on.
    QCOMPARE(source.calls, 0);
    QCOMPARE(wide.Pixels()[0], std::uint8_t{0x42});
}

QTEST_MAIN(FaceShaderTest)
#include "FaceShaderTest.moc"
