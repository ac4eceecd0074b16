// SPDX-License-Identifier: MIT
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <cstring>

#include "dialogs/InformationDialog.h"
#include "dialogs/IpAddressEdit.h"
#include "dialogs/SelectedBoard.h"
#include "support/Board.h"

using namespace quorvane;
using quorvane::testing::Board;

namespace {

// Checks what the Information dialog shows for a board record, and how it is walked with Tab, kept
// from editing, filled again and closed. A test takes a sample record, changes members where it
// needs to, turns it into a SelectedBoard with BoardOf and hands that to InitDialog. TextOf then
// reads the result back by control name, whether the control is an address entry or a plain line
// edit. Tests that press keys first show the dialog and wait until its window is active, since the
// keys go to the focus widget.
QString TextOf(const QWidget& dialog, const char* name) {
    if (auto* address = dialog.findChild<IpAddressEdit*>(name)) return address->Text();
    // An unknown name falls through to a text that contains it, so a renamed control fails the
    // comparison with its name in the message.
    if (auto* edit = dialog.findChild<QLineEdit*>(name)) return edit->text();
    return QStringLiteral("<no control %1>").arg(name);
}

// A new object for each call, so nothing from an earlier record can remain in it.
SelectedBoard BoardOf(const BoardRecord& record) {
    SelectedBoard device;
    device.FillFrom(record);
    return device;
}

}  // namespace

class TestInformationDialog : public QObject {
    Q_OBJECT

private slots:
    void showsEveryReportedSetting();
    void valuesAsTheyAreRead_data();
    void valuesAsTheyAreRead();
    void tabReadsTheFieldsAfterOk();
    void nothingCanBeEdited();
    void refillsForEachShowing();
    void closes_data();
    void closes();
};

// Reads the dialog without showing it, as InitDialog alone fills the controls. The switches On,
// Off, On, Off come from the low four bits of one byte, lowest first, as 0x05 gives them; the
// firmware line joins version and date.
void TestInformationDialog::showsEveryReportedSetting() {
    InformationDialog dialog;
    dialog.InitDialog(BoardOf(Board{}.Record()));
    const QList<QPair<const char*, QString>> expected = {
        {"ctlIpAddress", "192.168.0.10"},
        {"ctlGateway", "192.168.0.1"},
        {"ctlSubnetMask", "255.255.255.0"},
        {"ctlMac", "00-0A-1B-2C-3D-4E"},
        {"ctlDeviceName", "Line 3 press"},
        {"ctlTcpPort", "10001"},
        {"ctlBaud", "9600"},
        {"ctlSerialNumber", "ZQ00012345"},
        {"ctlDhcp", "Disabled"},
        {"ctlFirmware", "v1.23 2024-05-17"},
        {"ctlDsw1", "On"},
        {"ctlDsw2", "Off"},
        {"ctlDsw3", "On"},
        {"ctlDsw4", "Off"},
    };
    for (const auto& [name, text] : expected) QCOMPARE(TextOf(dialog, name), text);
}

// The field column names the control to read and, in the test body, also picks the record member
// that gets the value.
void TestInformationDialog::valuesAsTheyAreRead_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("baud code 9") << QByteArray("ctlBaud") << 9 << "115200";
    QTest::newRow("baud code 6") << QByteArray("ctlBaud") << 6 << "57600";
    QTest::newRow("port 0xFFFF") << QByteArray("ctlTcpPort") << 0xFFFF << "65535";
    QTest::newRow("address 0") << QByteArray("ctlIpAddress") << 0 << "0.0.0.0";
    QTest::newRow("DHCP on") << QByteArray("ctlDhcp") << 1 << "Enabled";
    // Here the value goes into the device type and not into the MAC: the address is shown even for
    // a type of 7.
    QTest::newRow("unknown type shown") << QByteArray("ctlMac") << 7 << "00-0A-1B-2C-3D-4E";
}

void TestInformationDialog::valuesAsTheyAreRead() {
    QFETCH(QByteArray, field);
    QFETCH(int, value);
    QFETCH(QString, shown);
    BoardRecord r = Board{}.Record();
    // At most one of these conditions holds for a row; the other members keep the sample's values.
    // The column is an int, so the value is narrowed to the member's width, and 0xFFFF stays 65535
    // in the unsigned port.
    if (field == "ctlBaud") r.baudCode = static_cast<std::uint16_t>(value);
    if (field == "ctlTcpPort") r.tcpPort = static_cast<std::uint16_t>(value);
    if (field == "ctlIpAddress") r.ipAddress = static_cast<std::uint32_t>(value);
    if (field == "ctlDhcp") r.dhcp = static_cast<std::uint8_t>(value);
    if (field == "ctlMac") r.deviceType = static_cast<std::uint32_t>(value);
    InformationDialog dialog;
    dialog.InitDialog(BoardOf(r));
    QCOMPARE(TextOf(dialog, field.constData()), shown);
}

void TestInformationDialog::tabReadsTheFieldsAfterOk() {
    InformationDialog dialog;
    dialog.InitDialog(BoardOf(Board{}.Record()));
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // OK first, then the fields as they are laid out, the network's column before the board's;
    // an address is one stop, read whole.
    const QStringList expected = {
        "btnOk",           "ctlIpAddress",  "ctlGateway",  "ctlSubnetMask",
        "ctlMac",          "ctlDeviceName", "ctlTcpPort",  "ctlBaud",
        "ctlSerialNumber", "ctlDhcp",       "ctlFirmware", "ctlDsw1",
        "ctlDsw2",         "ctlDsw3",       "ctlDsw4",     "btnOk"};
    QStringList reached;
    // The name is noted before Tab is pressed, so the first entry is the initial focus. The
    // sixteenth is btnOk again, which shows that the order wraps after the fourteen fields.
    for (int i = 0; i < expected.size(); ++i) {
        // No step up to a parent is needed here: the focus widget itself must carry the address
        // entry's name.
        reached << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                : QStringLiteral("(none)"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(reached, expected);
    // Enter on a field is OK.
    dialog.findChild<QWidget*>("ctlDsw2")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // A dialog that has not been closed has the result Rejected, so Accepted can only come from
    // the key.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestInformationDialog::nothingCanBeEdited() {
    BoardRecord r = Board{}.Record();
    std::memcpy(r.deviceName, "Bad\x07name\r\n", 11);
    InformationDialog dialog;
    dialog.InitDialog(BoardOf(r));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The search goes down the whole tree, so the number fields inside the address entries are
    // checked too.
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
        QVERIFY2(edit->isReadOnly(), qPrintable(edit->objectName()));
    }
    auto* name = dialog.findChild<QLineEdit*>("ctlDeviceName");
    // Sent straight to the field, which leaves the focus on btnOk for the check at the end.
    QTest::keyClicks(name, "xyz");
    // The bell and the line breaks show as escapes, not as nothing.
    QCOMPARE(name->text(), QStringLiteral("Bad\\x07name\\x0D\\x0A"));
    QVERIFY(dialog.findChild<QPushButton*>("btnOk")->hasFocus());
}

// Fills one dialog twice. The second record differs in address, name and switches, and its empty
// name must clear the first one; 0x0A sets the second and fourth switch, the reverse of the first
// showing.
void TestInformationDialog::refillsForEachShowing() {
    InformationDialog dialog;
    dialog.InitDialog(BoardOf(Board{}.Record()));
    BoardRecord other = Board{}.Record();
    other.ipAddress = 0x0A000001;
    std::memset(other.deviceName, 0, ENET_NAME_LEN);
    other.dsw = 0x0A;
    dialog.InitDialog(BoardOf(other));
    QCOMPARE(TextOf(dialog, "ctlIpAddress"), QStringLiteral("10.0.0.1"));
    QCOMPARE(TextOf(dialog, "ctlDeviceName"), QString());
    QCOMPARE(TextOf(dialog, "ctlDsw1"), QStringLiteral("Off"));
    QCOMPARE(TextOf(dialog, "ctlDsw2"), QStringLiteral("On"));
}

void TestInformationDialog::closes_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    // Key 0 marks the row that clicks the button instead of pressing a key.
    QTest::newRow("OK click") << 0 << int(QDialog::Accepted);
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(QDialog::Rejected);
}

void TestInformationDialog::closes() {
    QFETCH(int, key);
    QFETCH(int, result);
    InformationDialog dialog;
    dialog.InitDialog(BoardOf(Board{}.Record()));
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Neither Accepted nor Rejected, so the Escape row cannot pass on the result a dialog starts
    // with.
    dialog.setResult(-1);
    if (key == 0) {
        QTest::mouseClick(dialog.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
    } else {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
    }
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), result);
}

// Supplies a main with a QApplication, which widgets need before they can be built.
QTEST_MAIN(TestInformationDialog)
#include "InformationDialogTest.moc"
