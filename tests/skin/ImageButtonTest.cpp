// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "SkinTestSupport.h"
#include "skin/CursorResource.h"
#include "skin/ImageButton.h"

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// Becomes the palette's button text colour in initTestCase, and so the starting colour of the text
// slots.
const QColor TEXT(10, 10, 10);

// Distinct colours for the six slots.
const QColor SLOT_COLORS[BTNCOLOR_COUNT] = {
    QColor(200, 0, 0),    // face hot
    QColor(0, 200, 0),    // text hot
    QColor(0, 0, 200),    // face normal
    QColor(200, 200, 0),  // text normal
    QColor(0, 200, 200),  // face focus
    QColor(200, 0, 200),  // text focus
};

// Counts the paints through the face hook.
class ProbeButton : public ImageButton {
public:
    using ImageButton::ImageButton;
    // Grows by one per DrawFace call; tests compare it with an earlier reading, since showing the
    // dialog paints too.
    int paints = 0;

protected:
    // Counts first, then draws the normal face, so the same button also serves the tests that look
    // at pixels.
    void DrawFace(QPainter& painter, const QRect& rect) override {
        ++paints;
        ImageButton::DrawFace(painter, rect);
    }
};

// Delivers the pending events, among them the repaints that widgets have queued, so that a paint
// count read afterwards is up to date.
void Settle() { QCoreApplication::processEvents(); }


// Starts from a null rectangle and unites it with each matching pixel, so a colour that does not
// occur gives an empty result. The match is exact, so smoothed glyph edges would be missed.
QRect Bounds(const QImage& image, const QColor& color) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == color.rgb()) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

// A shown, active dialog holding one button at a fixed place and an entry field that has the
// focus.
struct Stage {
    // Parent of both widgets below and deletes them with itself, so the plain pointers are valid
    // as long as the Stage is.
    QDialog dialog;
    ProbeButton* button;
    QLineEdit* other;

    // Gives each slot its own colour, so a pixel's colour tells which slot painted it. The dialog
    // stays hidden until Show, which the tests that only render do not need.
    explicit Stage(const QString& caption = QStringLiteral("Scan")) {
        dialog.setGeometry(100, 100, 300, 120);
        button = new ProbeButton(caption, &dialog);
        button->setGeometry(20, 30, 96, 26);
        other = new QLineEdit(&dialog);
        other->setGeometry(150, 30, 100, 26);
        for (std::uint8_t slot = 0; slot < BTNCOLOR_COUNT; ++slot) {
            button->SetStateColor(slot, SLOT_COLORS[slot], false);
        }
    }

    // Returns false if the window does not become active in time; callers wrap it in QVERIFY,
    // because lighting and focus depend on activation. The entry field takes the focus so that the
    // button starts without it.
    bool Show() {
        dialog.show();
        dialog.activateWindow();
        if (!QTest::qWaitForWindowActive(&dialog)) {
            return false;
        }
        other->setFocus();
        return true;
    }
};

}  // namespace

// Checks the button's setters by their results and paint counts, its drawing by pixel colours, and
// its lit state, clicks and focus by events sent to it. Most tests build a fresh Stage, so state
// does not leak between them; the focus tests lay out their own dialogs because the tab order
// matters there.
class ImageButtonTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void setStateColor_data();
    void setStateColor();
    void setHoverCursor_data();
    void setHoverCursor();
    void resetColorsTakesDesktopColours();
    void repaintFlags();
    void paintedStates_data();
    void paintedStates();
    void captionPlacement();
    void centredCaptionRect_data();
    void centredCaptionRect();
    void emptyCaptionLeavesFaceAndFrame();
    void ampersandUnderlines();
    void litStateRules();
    void notLitWhileApplicationInactive();
    void deactivationEndsLitState();
    void doubleClickClicksTwice();
    void defaultButtonTakesEnter();
    void disablingHandsFocusOn();
    void lastTabStopHandsFocusToParent();
    void disabledParentKeepsFocus();
};

// Qt Test runs this once before the other slots. The palette has to be in place before a button is
// made, since a button takes its starting colours from it.
void ImageButtonTest::initTestCase() {
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Dark, SHADOW);
    palette.setColor(QPalette::Button, FACE);
    palette.setColor(QPalette::Light, HIGHLIGHT);
    palette.setColor(QPalette::ButtonText, TEXT);
    QApplication::setPalette(palette);
    // Plain pixels of the pen colour, so that captions can be found by colour.
    QFont font = QApplication::font();
    font.setStyleStrategy(QFont::NoAntialias);
    QApplication::setFont(font);
}

void ImageButtonTest::setStateColor_data() {
    QTest::addColumn<int>("slot");
    QTest::addColumn<unsigned>("result");
    QTest::newRow("face hot") << 0 << BTNRESULT_OK;
    QTest::newRow("text focus, the last slot") << 5 << BTNRESULT_OK;
    QTest::newRow("6 is out of range") << 6 << BTNRESULT_BAD_INDEX;
    // 255 is the largest value the slot parameter can carry, so the cast in the test does not
    // change it.
    QTest::newRow("255 is out of range") << 255 << BTNRESULT_BAD_INDEX;
}

void ImageButtonTest::setStateColor() {
    QFETCH(int, slot);
    QFETCH(unsigned, result);
    ImageButton button;
    const QColor color(1, 2, 3);
    QCOMPARE(button.SetStateColor(static_cast<std::uint8_t>(slot), color, false), result);
    for (std::uint8_t s = 0; s < BTNCOLOR_COUNT; ++s) {
        // Even slots are faces and odd slots texts. For an index out of range no slot equals it,
        // so all six must still hold their defaults.
        const QColor expected = s == slot ? color : (s % 2 == 0 ? FACE : TEXT);
        QCOMPARE(button.StateColor(s), expected);
    }
}

void ImageButtonTest::setHoverCursor_data() {
    QTest::addColumn<int>("resource");
    QTest::addColumn<unsigned>("result");
    QTest::addColumn<bool>("held");
    QTest::newRow("pointing hand") << IDC_POINTING_HAND << BTNRESULT_OK << true;
    // The bit above the low 16 is dropped, so the pointing hand is still found.
    QTest::newRow("low 16 bits count") << (0x10000 | IDC_POINTING_HAND) << BTNRESULT_OK << true;
    QTest::newRow("0 removes the cursor") << 0 << BTNRESULT_OK << false;
    QTest::newRow("missing resource drops the old one") << 999 << BTNRESULT_NO_RESOURCE << false;
}

void ImageButtonTest::setHoverCursor() {
    QFETCH(int, resource);
    QFETCH(unsigned, result);
    QFETCH(bool, held);
    QWidget parent;
    auto* button = new ImageButton(&parent);
    // Without a cursor held beforehand, removing it or dropping it after a failed load would look
    // the same as doing nothing.
    button->setCursor(Qt::CrossCursor);  // a cursor held before the call
    QCOMPARE(button->SetHoverCursor(resource, false), result);
    QCOMPARE(button->testAttribute(Qt::WA_SetCursor), held);
    // With its own cursor gone the button falls back to the parent's, which is the arrow.
    QCOMPARE(button->cursor().shape(), held ? Qt::BitmapCursor : Qt::ArrowCursor);
    if (held) QCOMPARE(button->cursor().hotSpot(), QPoint(5, 0));  // cursor 158's own hand
}

void ImageButtonTest::resetColorsTakesDesktopColours() {
    ImageButton button;
    for (std::uint8_t slot = 0; slot < BTNCOLOR_COUNT; ++slot) {
        // Red differs from both desktop colours, so a slot that ResetColors missed would show.
        button.SetStateColor(slot, Qt::red, false);
    }
    QCOMPARE(button.ResetColors(false), BTNRESULT_OK);
    for (std::uint8_t slot = 0; slot < BTNCOLOR_COUNT; ++slot) {
        QCOMPARE(button.StateColor(slot), slot % 2 == 0 ? FACE : TEXT);
    }
}

void ImageButtonTest::repaintFlags() {
    Stage stage;
    QVERIFY(stage.Show());
    Settle();
    ProbeButton* b = stage.button;
    // Read after Settle, so paints caused by showing the dialog are not counted below.
    const int start = b->paints;

    b->SetHoverCursor(0, true);  // never repaints
    // An index out of range is refused before any repaint, even with the flag set.
    b->SetStateColor(6, Qt::red, true);
    b->SetStateColor(1, Qt::red, false);
    b->SetHoverCursor(IDC_POINTING_HAND, false);
    b->ResetColors(false);
    Settle();
    QCOMPARE(b->paints, start);

    b->SetStateColor(1, Qt::red, true);
    // Events are delivered after each call, because Qt may merge several queued updates into one
    // paint and the count would then come out too low.
    Settle();
    QCOMPARE(b->paints, start + 1);
    b->SetHoverCursor(999, true);  // repaints although the load fails
    Settle();
    QCOMPARE(b->paints, start + 2);
    b->ResetColors(true);
    Settle();
    QCOMPARE(b->paints, start + 3);
}

// Each row names a state and the colours expected at three corners, one pixel inside the frame and
// in the caption. Where the state is flat, the corners have the face colour, as if there were no
// frame.
void ImageButtonTest::paintedStates_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QColor>("topLeft");
    QTest::addColumn<QColor>("topRight");
    QTest::addColumn<QColor>("bottomRight");
    QTest::addColumn<QColor>("inside");
    QTest::addColumn<QColor>("caption");
    // Corners show the frame: the top-right corner belongs to the right edge.
    QTest::newRow("at rest: flat") << "rest" << SLOT_COLORS[2] << SLOT_COLORS[2] << SLOT_COLORS[2]
                                   << SLOT_COLORS[2] << SLOT_COLORS[3];
    // Focus changes the face but not the text, which still comes from the normal slot.
    QTest::newRow("focused: focus face, normal text")
        << "focus" << SLOT_COLORS[4] << SLOT_COLORS[4] << SLOT_COLORS[4] << SLOT_COLORS[4]
        << SLOT_COLORS[3];
    QTest::newRow("lit: raised") << "lit" << HIGHLIGHT << SHADOW << SHADOW << SLOT_COLORS[0]
                                 << SLOT_COLORS[1];
    // Light and shadow swap sides against the lit state, while face and text keep the hot colours.
    QTest::newRow("pressed: sunken")
        << "pressed" << SHADOW << HIGHLIGHT << HIGHLIGHT << SLOT_COLORS[0] << SLOT_COLORS[1];
    QTest::newRow("disabled: flat, embossed") << "disabled" << SLOT_COLORS[2] << SLOT_COLORS[2]
                                              << SLOT_COLORS[2] << SLOT_COLORS[2] << SHADOW;
}

void ImageButtonTest::paintedStates() {
    QFETCH(QString, state);
    QFETCH(QColor, topLeft);
    QFETCH(QColor, topRight);
    QFETCH(QColor, bottomRight);
    QFETCH(QColor, inside);
    QFETCH(QColor, caption);
    Stage stage;
    QVERIFY(stage.Show());
    ProbeButton* b = stage.button;
    if (state == "focus") {
        b->setFocus();
    } else if (state == "lit") {
        Move(b, QPoint(5, 5));
        QVERIFY(b->IsLit());
    } else if (state == "pressed") {
        // Pressed without being lit first, so the hot colours here come from the pressed state
        // alone.
        b->setDown(true);
    } else if (state == "disabled") {
        b->setEnabled(false);
    }
    const QImage image = Render(b);
    const int w = image.width();
    const int h = image.height();
    QCOMPARE(QColor(image.pixel(0, 0)), topLeft);
    QCOMPARE(QColor(image.pixel(w - 1, 0)), topRight);
    QCOMPARE(QColor(image.pixel(w - 1, h - 1)), bottomRight);
    // The bottom-left corner belongs to the bottom edge: shadow when raised, highlight when
    // sunken.
    QCOMPARE(QColor(image.pixel(0, h - 1)), state == "pressed" ? HIGHLIGHT : bottomRight);
    QCOMPARE(QColor(image.pixel(1, 1)), inside);
    // A minimum is used instead of an exact count, since glyph shapes depend on the installed
    // font.
    QVERIFY(Count(image, caption) > 20);
    QCOMPARE(Count(image, SLOT_COLORS[5]), 0);  // the text focus slot is never drawn
    if (state == "disabled") {
        QVERIFY(Count(image, SLOT_COLORS[3]) == 0);
        QVERIFY(Count(image, HIGHLIGHT) > 0);
    }
}

void ImageButtonTest::captionPlacement() {
    Stage stage;
    QVERIFY(stage.Show());
    ProbeButton* b = stage.button;
    const QRect rest = Bounds(Render(b), SLOT_COLORS[3]);
    QVERIFY(!rest.isEmpty());
    // Centred in the button, within a pixel of glyph bearing either way.
    QVERIFY(qAbs((rest.left() + rest.right()) - (b->width() - 1)) <= 3);
    QVERIFY(qAbs((rest.top() + rest.bottom()) - (b->height() - 1)) <= 6);

    b->setDown(true);
    // Pressing changes the text colour as well, so the caption is looked up by the hot text slot.
    QCOMPARE(Bounds(Render(b), SLOT_COLORS[1]), rest.translated(1, 1));
    b->setDown(false);

    // Disabled: highlight one pixel right and down, shadow on top at the rest position.
    b->setEnabled(false);
    const QImage disabled = Render(b);
    // The disabled frame is flat, so these two colours come from the caption alone. The shadow
    // copy is drawn last and is seen whole; it can cover the highlight's left and top, so only
    // that one's right and bottom are checked.
    QCOMPARE(Bounds(disabled, SHADOW), rest);
    const QRect light = Bounds(disabled, HIGHLIGHT);
    QCOMPARE(light.right(), rest.right() + 1);
    QCOMPARE(light.bottom(), rest.bottom() + 1);
}

// The offset is half of area minus block, added to the area's corner. Division truncates toward
// zero: (20 - 51) / 2 is -15 and (10 - 13) / 2 is -1, where rounding down would give -16 and -2.
void ImageButtonTest::centredCaptionRect_data() {
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("block");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("smaller block") << QRect(0, 0, 100, 20) << QSize(40, 10) << QRect(30, 5, 40, 10);
    QTest::newRow("odd difference truncates")
        << QRect(0, 0, 101, 21) << QSize(40, 10) << QRect(30, 5, 40, 10);
    QTest::newRow("pressed area") << QRect(1, 1, 100, 20) << QSize(40, 10) << QRect(31, 6, 40, 10);
    QTest::newRow("taller block starts above, toward zero")
        << QRect(0, 0, 100, 20) << QSize(40, 51) << QRect(30, -15, 40, 51);
    QTest::newRow("wider block") << QRect(0, 0, 10, 20) << QSize(13, 10) << QRect(-1, 5, 13, 10);
}

void ImageButtonTest::centredCaptionRect() {
    QFETCH(QRect, area);
    QFETCH(QSize, block);
    QFETCH(QRect, expected);
    QCOMPARE(ImageButton::CenteredCaptionRect(area, block), expected);
}

void ImageButtonTest::emptyCaptionLeavesFaceAndFrame() {
    Stage stage(QString{});
    QVERIFY(stage.Show());
    Move(stage.button, QPoint(5, 5));
    const QImage image = Render(stage.button);
    const int w = image.width();
    const int h = image.height();
    // With no glyphs, all pixels inside the one-pixel frame are face: for 96 x 26 that is 94 * 24
    // = 2256. The frame has 2 * (96 + 26) - 4 = 240, the 4 because each corner lies on two edges.
    QCOMPARE(Count(image, SLOT_COLORS[0]), (w - 2) * (h - 2));
    QCOMPARE(Count(image, HIGHLIGHT) + Count(image, SHADOW), 2 * (w + h) - 4);
}

void ImageButtonTest::ampersandUnderlines() {
    Stage plain(QStringLiteral("Scan"));
    Stage mnemonic(QStringLiteral("&Scan"));
    const QImage a = Render(plain.button);
    const QImage b = Render(mnemonic.button);
    const QRect plainText = Bounds(a, SLOT_COLORS[3]);
    const QRect mnemonicText = Bounds(b, SLOT_COLORS[3]);
    // The ampersand is not drawn (it would widen the caption by a glyph); it adds an underline
    // below the S.
    QVERIFY(qAbs(mnemonicText.width() - plainText.width()) <= 2);
    QVERIFY(mnemonicText.bottom() > plainText.bottom());
    QVERIFY(Count(b, SLOT_COLORS[3]) > Count(a, SLOT_COLORS[3]));

    Stage doubled(QStringLiteral("A&&B"));
    Stage single(QStringLiteral("A&B"));
    // A doubled ampersand draws one real ampersand, which covers more pixels than the underline
    // that a single one puts below the B.
    QVERIFY(Count(Render(doubled.button), SLOT_COLORS[3]) >
            Count(Render(single.button), SLOT_COLORS[3]));
}

void ImageButtonTest::litStateRules() {
    Stage stage;
    QVERIFY(stage.Show());
    ProbeButton* b = stage.button;
    Settle();
    // A running count: each change of the lit state adds one repaint, and any extra paint fails
    // the next comparison.
    int paints = b->paints;

    // Entering with the left button held does not light; the first move after release does.
    Move(b, QPoint(5, 5), Qt::LeftButton);
    QVERIFY(!b->IsLit());
    Move(b, QPoint(6, 5));
    QVERIFY(b->IsLit());
    Settle();
    QCOMPARE(b->paints, ++paints);

    // Moves within a lit button repaint nothing; holding the button keeps it lit.
    Move(b, QPoint(7, 6));
    Move(b, QPoint(8, 6), Qt::LeftButton);
    Settle();
    QVERIFY(b->IsLit());
    QCOMPARE(b->paints, paints);

    // A move that arrives with another widget under the pointer ends it.
    Move(b, b->mapFrom(&stage.dialog, QPoint(160, 40)), Qt::LeftButton);
    QVERIFY(!b->IsLit());
    Settle();
    QCOMPARE(b->paints, ++paints);

    Move(b, QPoint(5, 5));
    QVERIFY(b->IsLit());
    // Sent directly, so the state must end on the event alone, whatever the pointer's real
    // position.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b, &leave);
    QVERIFY(!b->IsLit());

    Move(b, QPoint(5, 5));
    // The focus has to be on the button first, as it is the loss of it that ends the lit state.
    b->setFocus();
    stage.other->setFocus();
    QVERIFY(!b->IsLit());

    Move(b, QPoint(5, 5));
    QVERIFY(b->IsLit());
    b->setEnabled(false);
    QVERIFY(!b->IsLit());
}

void ImageButtonTest::notLitWhileApplicationInactive() {
    Stage stage;
    QVERIFY(stage.Show());
    // As when another application takes the activation.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(nullptr);
    QVERIFY(QApplication::activeWindow() == nullptr);
    Move(stage.button, QPoint(5, 5));
    QVERIFY(!stage.button->IsLit());

    QApplication::setActiveWindow(&stage.dialog);
    QT_WARNING_POP
    Move(stage.button, QPoint(5, 5));
    QVERIFY(stage.button->IsLit());
}

void ImageButtonTest::deactivationEndsLitState() {
    Stage stage;
    QVERIFY(stage.Show());
    Move(stage.button, QPoint(5, 5));
    QVERIFY(stage.button->IsLit());
    QDialog other;
    other.setGeometry(500, 100, 50, 50);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // No mouse event reaches the button here: losing the window's activation has to be enough,
    // even to a dialog of the same application.
    QVERIFY(!stage.button->IsLit());
}

void ImageButtonTest::doubleClickClicksTwice() {
    Stage stage;
    QVERIFY(stage.Show());
    ProbeButton* b = stage.button;
    QSignalSpy clicks(b, &QAbstractButton::clicked);
    const QPoint p(10, 10);
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, p);
    // Qt reports the second press of a double click as this event in place of a plain press. The
    // button must go down on it, so that the release gives a second click.
    QMouseEvent second(QEvent::MouseButtonDblClick, p, b->mapToGlobal(p), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b, &second);
    QVERIFY(b->isDown());
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, p);
    QCOMPARE(clicks.count(), 2);
}

void ImageButtonTest::defaultButtonTakesEnter() {
    QDialog dialog;
    dialog.setGeometry(100, 100, 300, 100);
    auto* first = new ImageButton(QStringLiteral("First"), &dialog);
    auto* exit = new ImageButton(QStringLiteral("Exit"), &dialog);
    first->setGeometry(10, 10, 80, 25);
    exit->setGeometry(100, 10, 80, 25);
    exit->setDefault(true);
    auto* edit = new QLineEdit(&dialog);
    edit->setGeometry(10, 50, 100, 25);
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    edit->setFocus();
    QSignalSpy firstClicks(first, &QAbstractButton::clicked);
    QSignalSpy exitClicks(exit, &QAbstractButton::clicked);
    // The key goes to the entry field, which has the focus; the dialog then has to click the
    // default button and not the one created first.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(exitClicks.count(), 1);
    QCOMPARE(firstClicks.count(), 0);
}

void ImageButtonTest::disablingHandsFocusOn() {
    QDialog dialog;
    dialog.setGeometry(100, 100, 400, 100);
    auto* edit = new QLineEdit(&dialog);
    edit->setGeometry(0, 0, 60, 25);
    // Created in order after the entry field, which makes the tab order edit, 0, 1, 2, 3 and
    // decides where the focus goes below.
    ImageButton* buttons[4];
    for (int i = 0; i < 4; ++i) {
        buttons[i] = new ImageButton(QString::number(i), &dialog);
        buttons[i]->setGeometry(70 + 80 * i, 0, 70, 25);
    }
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    // The focus moves even when it was elsewhere.
    edit->setFocus();
    buttons[1]->setEnabled(false);
    QCOMPARE(dialog.focusWidget(), buttons[2]);

    // Disabled in turn, the focus ends after the last of them, wrapping round the dialog.
    buttons[0]->setEnabled(false);
    // The next stop after button 0 would be button 1, but it is disabled already and is skipped.
    QCOMPARE(dialog.focusWidget(), buttons[2]);
    buttons[2]->setEnabled(false);
    QCOMPARE(dialog.focusWidget(), buttons[3]);
    buttons[3]->setEnabled(false);
    QCOMPARE(dialog.focusWidget(), edit);

    // Enabling moves nothing.
    buttons[1]->setEnabled(true);
    QCOMPARE(dialog.focusWidget(), edit);
}

void ImageButtonTest::lastTabStopHandsFocusToParent() {
    QDialog dialog;
    dialog.setGeometry(100, 100, 200, 100);
    auto* button = new ImageButton(QStringLiteral("Only"), &dialog);
    button->setGeometry(10, 10, 80, 25);
    auto* label = new QLineEdit(&dialog);
    label->setFocusPolicy(Qt::ClickFocus);  // not a tab stop
    label->setGeometry(10, 50, 80, 25);
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    button->setFocus();
    button->setEnabled(false);
    // With no other tab stop left, the dialog itself receives the focus instead of the disabled
    // button keeping it.
    QCOMPARE(dialog.focusWidget(), &dialog);
}

void ImageButtonTest::disabledParentKeepsFocus() {
    // A button disabled with its parent is not disabled itself and hands nothing on.
    QDialog dialog;
    dialog.setGeometry(100, 100, 300, 100);
    auto* edit = new QLineEdit(&dialog);
    edit->setGeometry(0, 0, 60, 25);
    auto* group = new QWidget(&dialog);
    group->setGeometry(70, 0, 200, 40);
    auto* button = new ImageButton(QStringLiteral("In group"), group);
    button->setGeometry(0, 0, 80, 25);
    // A tab stop behind the group, so there is somewhere for the focus to go if the button wrongly
    // handed it on.
    auto* after = new QLineEdit(&dialog);
    after->setGeometry(0, 50, 60, 25);
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    edit->setFocus();
    group->setEnabled(false);
    // The button reports itself disabled through its parent, so this state alone must not trigger
    // the handing on.
    QVERIFY(!button->isEnabled());
    QCOMPARE(dialog.focusWidget(), edit);
}

QTEST_MAIN(ImageButtonTest)
#include "ImageButtonTest.moc"
