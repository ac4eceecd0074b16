// SPDX-License-Identifier: MIT
#include <QtTest>

#include "MainWindowRig.h"
#include "dialogs/ConfigureDialog.h"
#include "dialogs/IpAddressEdit.h"
#include "skin/ImageButton.h"
#include "skin/KeyboardCues.h"

using namespace quorvane;
using namespace quorvane::testing;

namespace {

const MacAddress MAC_A{0x00, 0x50, 0xC2, 0x3A, 0x7F, 0x01};
const MacAddress MAC_B{0x00, 0x50, 0xC2, 0x3A, 0x7F, 0x02};
const Board ONE{.mac = MAC_A, .serialNumber = "ZQ00000001", .deviceName = "One"};
const Board TWO{.mac = MAC_B, .serialNumber = "ZQ00000002", .deviceName = "Two"};

const char* const SHADED_BUTTONS[] = {"btnScan", "btnInformation", "btnConfigure", "btnExit"};

// The control with the focus; an address field counts as its entry.
QString FocusName() {
    const QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) return QString();
    if (auto* entry = qobject_cast<const IpAddressEdit*>(focus->parentWidget())) {
        return entry->objectName();
    }
    return focus->objectName();
}

// Tabs from the window's first stop until control has the focus; false when it never does.
bool TabTo(MainWindowRig& rig, const QString& control) {
    rig.Button("btnExit")->setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < 8 && FocusName() != control; ++i) {
        MainWindowRig::Press(*rig.window, Qt::Key_Tab);
    }
    return FocusName() == control;
}

}  // namespace

class TestKeyboard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setApplicationName("Quorvane"); }
    void keysFromEachFocusPosition_data();
    void keysFromEachFocusPosition();
    void keyboardOnlyRound();
    void shadedFaceShowsFocusOnlyForTheKeyboard();
};

void TestKeyboard::keysFromEachFocusPosition_data() {
    QTest::addColumn<QString>("position");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("Exit, Return") << "btnExit" << int(Qt::Key_Return) << "closes";
    QTest::newRow("Exit, keypad Enter") << "btnExit" << int(Qt::Key_Enter) << "closes";
    QTest::newRow("Exit, Space") << "btnExit" << int(Qt::Key_Space) << "closes";
    // Exit is the default while no button has the focus.
    QTest::newRow("log, Return") << "ctlLog" << int(Qt::Key_Return) << "closes";
    QTest::newRow("log, keypad Enter") << "ctlLog" << int(Qt::Key_Enter) << "closes";
    QTest::newRow("log, Space") << "ctlLog" << int(Qt::Key_Space) << "nothing";
    QTest::newRow("Scan, Return") << "btnScan" << int(Qt::Key_Return) << "scans";
    QTest::newRow("Scan, Space") << "btnScan" << int(Qt::Key_Space) << "scans";
    QTest::newRow("Configure, Return") << "btnConfigure" << int(Qt::Key_Return) << "configureDlg";
    QTest::newRow("Configure, Space") << "btnConfigure" << int(Qt::Key_Space) << "configureDlg";
    QTest::newRow("Information, Return")
        << "btnInformation" << int(Qt::Key_Return) << "informationDlg";
    QTest::newRow("Information, Space")
        << "btnInformation" << int(Qt::Key_Space) << "informationDlg";
}

void TestKeyboard::keysFromEachFocusPosition() {
    QFETCH(QString, position);
    QFETCH(int, key);
    QFETCH(QString, outcome);
    MainWindowRig rig;
    rig.FindBoards({ONE, TWO});
    QVERIFY(rig.Start());
    rig.window->OnScan();
    QVERIFY(rig.ScanEnds());
    QCOMPARE(rig.tools.made, 1);
    QVERIFY(TabTo(rig, position));

    // The focused button is the default; with the focus elsewhere Exit is.
    const QString defaultButton = position.startsWith("btn") ? position : QString("btnExit");
    for (const char* name : SHADED_BUTTONS) {
        QCOMPARE(rig.Button(name)->isDefault(), defaultButton == name);
    }

    MainWindowRig::Press(*rig.window, static_cast<Qt::Key>(key));
    if (outcome == "closes") {
        QVERIFY(rig.Closes());
        QCOMPARE(rig.window->result(), int(QDialog::Accepted));
        QCOMPARE(rig.dialogsRun, QStringList());
        return;
    }
    QVERIFY(rig.window->isVisible());
    QVERIFY(!rig.window->IsQuitting());
    QCOMPARE(rig.tools.made, outcome == "scans" ? 2 : 1);
    const QStringList dialogs = outcome.endsWith("Dlg") ? QStringList{outcome} : QStringList{};
    QCOMPARE(rig.dialogsRun, dialogs);
    QCOMPARE(rig.dialogsLeftOpen, 0);
    if (outcome == "scans") QVERIFY(rig.ScanEnds());
}

// Scan, Information, Configure and Exit without the mouse, the focus shown at every step.
void TestKeyboard::keyboardOnlyRound() {
    MainWindowRig rig;
    rig.FindBoards({ONE, TWO});
    QVERIFY(rig.Start());
    MainWindow& w = *rig.window;
    QCOMPARE(FocusName(), QString("btnExit"));
    QVERIFY(!KeyboardCues::Shown(&w));  // nothing moved yet

    const auto press = [&w](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        MainWindowRig::Press(w, key, modifiers);
    };
    press(Qt::Key_Tab);
    QCOMPARE(FocusName(), QString("ctlLog"));
    QVERIFY(KeyboardCues::Shown(&w));
    press(Qt::Key_Tab);
    QCOMPARE(FocusName(), QString("btnScan"));
    press(Qt::Key_Return);
    QCOMPARE(rig.tools.made, 1);
    // Scan and the buttons after it are off while it runs: the focus is handed to Exit.
    QCOMPARE(FocusName(), QString("btnExit"));
    QVERIFY(rig.ScanEnds());

    press(Qt::Key_Tab);
    QCOMPARE(FocusName(), QString("ctlLog"));
    QCOMPARE(rig.Log()->CurrentRow(), 1);
    press(Qt::Key_Up);
    QCOMPARE(rig.Log()->CurrentRow(), 0);
    QVERIFY(MacOf(*w.SelectedRecord()) == MAC_A);
    for (const char* next : {"btnScan", "btnConfigure", "btnInformation"}) {
        press(Qt::Key_Tab);
        QCOMPARE(FocusName(), QString(next));
    }

    QString dialogFocus;
    bool dialogShowsCues = false;
    rig.answer = [&](QDialog& dialog) {
        dialogFocus = FocusName();
        dialogShowsCues = KeyboardCues::Shown(&dialog);
        MainWindowRig::Press(dialog, Qt::Key_Return);
    };
    press(Qt::Key_Return);
    QCOMPARE(rig.dialogsRun, QStringList{"informationDlg"});
    QCOMPARE(dialogFocus, QString("btnOk"));
    QVERIFY(dialogShowsCues);  // opened from the keyboard, it shows its focus from the start
    QCOMPARE(rig.dialogsLeftOpen, 0);
    QVERIFY(rig.Reactivate());
    QCOMPARE(FocusName(), QString("btnInformation"));

    press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(FocusName(), QString("btnConfigure"));
    QStringList stops;
    ConfigSettings taken;
    rig.answer = [&](QDialog& dialog) {
        dialogShowsCues = KeyboardCues::Shown(&dialog);
        // The first address field has the focus: clear it and type a new address.
        for (int i = 0; i < 3; ++i) MainWindowRig::Press(dialog, Qt::Key_Backspace);
        QTest::keyClicks(QApplication::focusWidget(), "10");
        for (const char* part : {".1", ".2", ".3"}) {
            for (const QChar c : QString(part)) {
                QTest::keyClicks(QApplication::focusWidget(), QString(c));
            }
        }
        while (stops.size() < 10 && FocusName() != "ctlDeviceName") {
            MainWindowRig::Press(dialog, Qt::Key_Tab);
            stops << FocusName();
        }
        QTest::keyClicks(QApplication::focusWidget(), "Keyboard");
        MainWindowRig::Press(dialog, Qt::Key_Return);  // OK is the default
        taken = static_cast<ConfigureDialog&>(dialog).Settings();
    };
    press(Qt::Key_Return);
    QCOMPARE(rig.dialogsRun, (QStringList{"informationDlg", "configureDlg"}));
    QVERIFY(dialogShowsCues);
    QCOMPARE(stops, (QStringList{"ctlDhcp", "ctlSubnetMask", "ctlGateway", "ctlDeviceName"}));
    QCOMPARE(rig.dialogsLeftOpen, 0);
    QCOMPARE(taken.ipAddress, 0x0A010203u);
    QCOMPARE(taken.deviceName, std::string("Keyboard"));

    // The command went out; the buttons wait for the rescan, and the focus is on Exit.
    QVERIFY(rig.Reactivate());
    QCOMPARE(FocusName(), QString("btnExit"));
    QTRY_COMPARE(rig.tools.made, 2);
    QVERIFY(rig.ScanEnds());
    QVERIFY(KeyboardCues::Shown(&w));
    press(Qt::Key_Return);
    QVERIFY(rig.Closes());
    QCOMPARE(w.result(), int(QDialog::Accepted));
}

// A mouse user sees the face the button has without the focus; the keyboard adds the cue.
void TestKeyboard::shadedFaceShowsFocusOnlyForTheKeyboard() {
    MainWindowRig rig;
    rig.FindBoards({ONE});
    QVERIFY(rig.Start());
    rig.window->OnScan();
    QVERIFY(rig.ScanEnds());
    QPushButton* information = rig.Button("btnInformation");
    const auto resting = [information] {
        QEvent leave(QEvent::Leave);  // the pointer gone, so that the button is not lit
        QApplication::sendEvent(information, &leave);
        return information->grab().toImage();
    };
    const QImage face = resting();
    QVERIFY(!information->hasFocus());

    QTest::mouseClick(information, Qt::LeftButton);
    QCOMPARE(rig.dialogsRun, QStringList{"informationDlg"});
    QVERIFY(rig.Reactivate());
    QVERIFY(information->hasFocus());
    QCOMPARE(resting(), face);

    MainWindowRig::Press(*rig.window, Qt::Key_Backtab, Qt::ShiftModifier);
    MainWindowRig::Press(*rig.window, Qt::Key_Tab);
    QVERIFY(information->hasFocus());
    const QImage cued = resting();
    QRect changed;
    for (int y = 0; y < face.height(); ++y) {
        for (int x = 0; x < face.width(); ++x) {
            if (face.pixel(x, y) != cued.pixel(x, y)) changed |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY(!changed.isEmpty());
    QVERIFY(ImageButton::FocusCueRect(information->rect()).contains(changed));

    // A press on the background (which starts a drag of the window) hides it again.
    QTest::mouseClick(rig.window.get(), Qt::LeftButton, {}, QPoint(30, 300));
    QVERIFY(information->hasFocus());
    QCOMPARE(resting(), face);
}

QTEST_MAIN(TestKeyboard)
#include "KeyboardTest.moc"
