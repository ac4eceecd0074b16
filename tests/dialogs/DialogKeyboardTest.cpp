// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QLineEdit>
#include <QtTest>

#include "dialogs/ConfigureDialog.h"
#include "dialogs/IpAddressEdit.h"
#include "dialogs/SelectedBoard.h"
#include "support/Board.h"
#include "support/RecordingNotice.h"

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// The control with the focus; an address field counts as its entry.
QString FocusedControl() {
    const QWidget* focus = QApplication::focusWidget();
    // An empty name matches none of the expected stops.
    if (focus == nullptr) return QString();
    // Inside an address entry the focus is on one of its number fields, whose parent is the entry.
    // Reporting the entry's name makes a Tab that merely went from one number to the next show up
    // as the same stop twice.
    if (auto* entry = qobject_cast<const IpAddressEdit*>(focus->parentWidget())) {
        return entry->objectName();
    }
    return focus->objectName();
}

// Looks the focus up at each call, so a run of presses follows it from control to control.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// The controls Tab visits, n presses.
QStringList Stops(int n, bool back) {
    QStringList stops;
    for (int i = 0; i < n; ++i) {
        if (back) {
            // Qt reports Shift+Tab as Key_Backtab with Shift held, so the backward walk sends that
            // rather than Tab with a modifier.
            Press(Qt::Key_Backtab, Qt::ShiftModifier);
        } else {
            Press(Qt::Key_Tab);
        }
        // Read after the press: the control the walk starts from is not in the list, and the last
        // entry is where the next call begins.
        stops << FocusedControl();
    }
    return stops;
}

}  // namespace

// Checks the keyboard at two levels: Tab between the controls of the Configure dialog, where an
// address is one stop, and the keys that move the caret between the four numbers inside a single
// address entry.
class TestDialogKeyboard : public QObject {
    Q_OBJECT

private slots:
    void configureTabsOncePerControl();
    void keysWithinAnAddress_data();
    void keysWithinAnAddress();
};

// Regression: each address field was a tab stop of its own, so reaching OK from the first
// address took 17 presses of Tab.
void TestDialogKeyboard::configureTabsOncePerControl() {
    RecordingNotice notice;
    ConfigureDialog dialog(notice);
    SelectedBoard device;
    device.FillFrom(Board{}.Record());
    dialog.InitDialog(device);
    dialog.show();
    dialog.activateWindow();
    // Key presses go to the application's focus widget, which is set only once the window is
    // active.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget(), dialog.findChild<QWidget*>("ctlIpAddress")->focusProxy());

    const QStringList forward{"ctlDhcp",    "ctlSubnetMask", "ctlGateway", "ctlDeviceName",
                              "ctlTcpPort", "ctlBaud",       "btnCancel",  "btnOk"};
    // Eight presses from the address reach the other eight controls and leave the focus on btnOk,
    // where the backward walk starts.
    QCOMPARE(Stops(8, false), forward);
    // The reversed list without btnOk, which already has the focus: btnCancel down to ctlDhcp is
    // seven stops, and ctlIpAddress makes eight.
    QStringList backward(forward.rbegin() + 1, forward.rend());
    backward << "ctlIpAddress";
    QCOMPARE(Stops(8, true), backward);

    // From a later field the entry is still left as one stop, either way.
    auto* mask = dialog.findChild<IpAddressEdit*>("ctlSubnetMask");
    // Starts from the third number, so a Tab that went on to the fourth would report ctlSubnetMask
    // instead of ctlGateway.
    mask->Field(2)->setFocus();
    QCOMPARE(Stops(1, false), QStringList{"ctlGateway"});
    // Likewise backward: Shift+Tab from the fourth number must skip the three before it.
    mask->Field(3)->setFocus();
    QCOMPARE(Stops(1, true), QStringList{"ctlDhcp"});
}

// One row is a starting address and caret, one key or text, and the address, focus, caret and
// selection expected afterwards. Fields count from 0, and a caret of 3 stands after the third
// digit.
void TestDialogKeyboard::keysWithinAnAddress_data() {
    QTest::addColumn<QString>("start");  // the four fields, dotted
    QTest::addColumn<int>("field");      // where the caret is
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("keys");  // a plain text, or one of "Right", "Left", "Backspace"
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("toField");
    QTest::addColumn<int>("toCaret");
    QTest::addColumn<QString>("selected");

    const struct {
        const char* name;
        const char* start;
        int field, caret;
        const char* keys;
        const char* after;
        int toField, toCaret;
        const char* selected;
    } rows[] = {
        {"'.' moves to the next field, which it selects",  //
         "192.168.0.10", 0, 3, ".", "192.168.0.10", 1, 3, "168"},
        {"right arrow at a field's end moves to the next one's start",  //
         "192.168.0.10", 0, 3, "Right", "192.168.0.10", 1, 0, ""},
        {"right arrow inside a field moves the caret",  //
         "192.168.0.10", 0, 1, "Right", "192.168.0.10", 0, 2, ""},
        {"right arrow at the last field's end stays",  //
         "192.168.0.10", 3, 2, "Right", "192.168.0.10", 3, 2, ""},
        {"a third digit moves on", "...", 0, 0, "192", "192...", 1, 0, ""},
        {"a second digit stays", "...", 0, 0, "19", "19...", 0, 2, ""},
        {"Backspace at a field's start goes to the previous one's end",  //
         "192.168.20.10", 2, 0, "Backspace", "192.168.20.10", 1, 3, ""},
        {"Backspace inside a field deletes",  //
         "192.168.20.10", 2, 2, "Backspace", "192.168.2.10", 2, 1, ""},
        {"Backspace at the first field's start stays",  //
         "192.168.20.10", 0, 0, "Backspace", "192.168.20.10", 0, 0, ""},
        {"left arrow at a field's start goes to the previous one's end",  //
         "192.168.20.10", 1, 0, "Left", "192.168.20.10", 0, 3, ""},
    };
    for (const auto& r : rows) {
        QTest::newRow(r.name) << r.start << r.field << r.caret << r.keys << r.after << r.toField
                              << r.toCaret << r.selected;
    }
}

void TestDialogKeyboard::keysWithinAnAddress() {
    QFETCH(QString, start);
    QFETCH(int, field);
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QString, after);
    QFETCH(int, toField);
    QFETCH(int, toCaret);
    QFETCH(QString, selected);

    QWidget window;
    auto* edit = new IpAddressEdit(&window);
    edit->setGeometry(0, 0, 183, 23);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The start "..." splits into four empty strings, so it stands for a blank entry and still
    // supplies a text for each field.
    const QStringList parts = start.split(u'.');
    for (int i = 0; i < IpAddressEdit::FIELDS; ++i) edit->Field(i)->setText(parts[i]);
    // Focus first, then the caret: placing the caret also drops a selection, so the key meets a
    // plain caret at the position the row names.
    edit->Field(field)->setFocus();
    edit->Field(field)->setCursorPosition(caret);

    if (keys == "Right") {
        Press(Qt::Key_Right);
    } else if (keys == "Left") {
        Press(Qt::Key_Left);
    } else if (keys == "Backspace") {
        Press(Qt::Key_Backspace);
    } else {
        // One character at a time, with the focus looked up again for each, because a third digit
        // or a dot may have moved it to the next field.
        for (const QChar c : keys) QTest::keyClicks(QApplication::focusWidget(), QString(c));
    }

    QStringList shown;
    for (int i = 0; i < IpAddressEdit::FIELDS; ++i) shown << edit->Field(i)->text();
    QCOMPARE(shown.join(u'.'), after);
    // The unchanged address alone would not show a move: after "." in field 0 the text is the
    // same, but the focus is in field 1 with "168" selected and the caret at 3.
    QCOMPARE(QApplication::focusWidget(), edit->Field(toField));
    QCOMPARE(edit->Field(toField)->cursorPosition(), toCaret);
    QCOMPARE(edit->Field(toField)->selectedText(), selected);
}

QTEST_MAIN(TestDialogKeyboard)
#include "DialogKeyboardTest.moc"
