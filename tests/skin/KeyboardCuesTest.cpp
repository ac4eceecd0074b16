// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTest>

#include "SkinTestSupport.h"
#include "skin/ImageButton.h"
#include "skin/KeyboardCues.h"

using namespace quorvane;
using namespace quorvane::testing;

namespace {

const QColor FACE_FOCUS(0, 200, 200);
const QColor CAPTION(200, 200, 0);

// A shown, active dialog that tracks its keyboard cues: two buttons and an entry field, which
// has the focus.
struct Stage {
    QDialog dialog;
    ImageButton* button = new ImageButton(QStringLiteral("&Go"), &dialog);
    ImageButton* second = new ImageButton(QStringLiteral("Next"), &dialog);
    QLineEdit* edit = new QLineEdit(&dialog);

    Stage() {
        new KeyboardCues(&dialog);
        dialog.setGeometry(100, 100, 360, 120);
        button->setGeometry(20, 30, 96, 26);
        second->setGeometry(130, 30, 96, 26);
        edit->setGeometry(240, 30, 100, 26);
        for (ImageButton* b : {button, second}) {
            b->SetStateColor(BTNCOLOR_FACE_FOCUS, FACE_FOCUS, false);
            b->SetStateColor(BTNCOLOR_TEXT_NORMAL, CAPTION, false);
        }
    }

    bool Show() {
        dialog.show();
        dialog.activateWindow();
        if (!QTest::qWaitForWindowActive(&dialog)) return false;
        edit->setFocus();
        return edit->hasFocus();
    }

    // The button as drawn at rest (the pointer gone), so that only the focus shows.
    QImage RestingButton() {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        return Render(button);
    }

    // A press and release on the dialog's background.
    void ClickBackground() { QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(300, 100)); }
};

// image with the style's focus rectangle drawn where a focused button shows it.
QImage WithStyleFocusRect(QImage image, ImageButton* button) {
    QStyleOptionFocusRect option;
    option.initFrom(button);
    option.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    option.rect = ImageButton::FocusCueRect(button->rect());
    option.backgroundColor = FACE_FOCUS;
    QPainter painter(&image);
    button->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, button);
    return image;
}

// Where two images of one size differ.
QRect Difference(const QImage& a, const QImage& b) {
    QRect bounds;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

}  // namespace

class KeyboardCuesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cueOnlyAfterTheKeyboardMoved();
    void whatShowsAndHidesTheCues_data();
    void whatShowsAndHidesTheCues();
    void dialogStartsAsItsOwner();
};

void KeyboardCuesTest::initTestCase() {
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Dark, SHADOW);
    palette.setColor(QPalette::Button, FACE);
    palette.setColor(QPalette::Light, HIGHLIGHT);
    QApplication::setPalette(palette);
    // Plain pixels of the pen colour, so that a caption is its colour and nothing else.
    QFont font = QApplication::font();
    font.setStyleStrategy(QFont::NoAntialias);
    QApplication::setFont(font);
}

void KeyboardCuesTest::cueOnlyAfterTheKeyboardMoved() {
    Stage stage;
    QVERIFY(stage.Show());
    QTest::mouseClick(stage.button, Qt::LeftButton);
    QVERIFY(stage.button->hasFocus());
    // A mouse user sees the focused face and the caption, nothing else.
    const QImage clicked = stage.RestingButton();
    QCOMPARE(Count(clicked, FACE_FOCUS) + Count(clicked, CAPTION),
             clicked.width() * clicked.height());

    QTest::keyClick(stage.button, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(stage.button->hasFocus());
    const QImage tabbed = stage.RestingButton();
    // The style's focus rectangle, inside the face: the button's edge stays as it was.
    const QRect changed = Difference(clicked, tabbed);
    QVERIFY(!changed.isEmpty());
    QVERIFY(ImageButton::FocusCueRect(stage.button->rect()).contains(changed));
    QCOMPARE(tabbed, WithStyleFocusRect(clicked, stage.button));

    // The mouse hides it again, though the focus stays.
    stage.ClickBackground();
    QVERIFY(stage.button->hasFocus());
    QCOMPARE(stage.RestingButton(), clicked);
}

void KeyboardCuesTest::whatShowsAndHidesTheCues_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("onButton");  // where the focus ends: the first button or elsewhere
    QTest::newRow("Tab") << "tab" << true << false;
    QTest::newRow("Shift+Tab") << "backtab" << true << false;
    QTest::newRow("arrow key between buttons") << "arrow" << true << false;
    // A mnemonic presses its button without moving the focus.
    QTest::newRow("mnemonic") << "mnemonic" << true << false;
    QTest::newRow("click") << "click" << false << true;
    QTest::newRow("focus set by the program") << "program" << false << true;
    QTest::newRow("Return on a clicked button") << "return" << false << true;
    QTest::newRow("Tab, then a click elsewhere") << "tab click" << false << false;
    QTest::newRow("Tab, then a double-click elsewhere") << "tab dblclick" << false << false;
}

void KeyboardCuesTest::whatShowsAndHidesTheCues() {
    QFETCH(QString, input);
    QFETCH(bool, shown);
    QFETCH(bool, onButton);
    Stage stage;
    QVERIFY(stage.Show());
    stage.button->setFocus(Qt::OtherFocusReason);
    const QImage withoutCue = stage.RestingButton();
    QVERIFY(!KeyboardCues::Shown(&stage.dialog));

    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) {
        QTest::keyClick(QApplication::focusWidget(), k, m);
    };
    if (input == "tab" || input.startsWith("tab ")) {
        key(Qt::Key_Tab);
    } else if (input == "backtab") {
        key(Qt::Key_Backtab, Qt::ShiftModifier);
    } else if (input == "arrow") {
        key(Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), stage.second);
    } else if (input == "mnemonic") {
        stage.edit->setFocus();
        key(Qt::Key_G, Qt::AltModifier);
    } else if (input == "click") {
        QTest::mouseClick(stage.button, Qt::LeftButton);
    } else if (input == "return") {
        QTest::mouseClick(stage.button, Qt::LeftButton);
        key(Qt::Key_Return);
    }
    if (input == "tab click") {
        QVERIFY(KeyboardCues::Shown(&stage.dialog));
        stage.ClickBackground();
    } else if (input == "tab dblclick") {
        QVERIFY(KeyboardCues::Shown(&stage.dialog));
        QTest::mouseDClick(&stage.dialog, Qt::LeftButton, {}, QPoint(300, 100));
    }

    QCOMPARE(KeyboardCues::Shown(&stage.dialog), shown);
    QCOMPARE(stage.button->hasFocus(), onButton);
    if (onButton) {
        // The focused button draws what the state says.
        QCOMPARE(stage.RestingButton() != withoutCue, shown);
    }
}

// A dialog opened from a window takes that window's cues each time it shows.
void KeyboardCuesTest::dialogStartsAsItsOwner() {
    Stage owner;
    QVERIFY(owner.Show());
    QDialog dialog(&owner.dialog);
    new KeyboardCues(&dialog);
    auto* ok = new ImageButton(QStringLiteral("OK"), &dialog);
    ok->setGeometry(10, 10, 80, 25);

    QTest::keyClick(owner.edit, Qt::Key_Tab);
    QVERIFY(KeyboardCues::Shown(&owner.dialog));
    dialog.show();
    QVERIFY(KeyboardCues::Shown(&dialog));
    dialog.hide();

    owner.ClickBackground();
    dialog.show();
    QVERIFY(!KeyboardCues::Shown(&dialog));
}

QTEST_MAIN(KeyboardCuesTest)
#include "KeyboardCuesTest.moc"
