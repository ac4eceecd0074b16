// SPDX-License-Identifier: MIT
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <algorithm>
#include <cstring>

#include "dialogs/ConfigureDialog.h"
#include "dialogs/IpAddressEdit.h"
#include "dialogs/SelectedBoard.h"
#include "support/Board.h"
#include "support/RecordingNotice.h"

using namespace quorvane;
using quorvane::testing::Board;
using quorvane::testing::RecordingNotice;

namespace {

// The dialog shown and prefilled from a record, as the Configure click leaves it.
struct Fixture {
    // Has to stay above the dialog: members are constructed in this order and destroyed in
    // reverse, so the dialog is given a finished notice and goes first.
    RecordingNotice notice;
    ConfigureDialog dialog{notice};

    // Prefills without showing, which is enough for tests that only read the controls. Without an
    // argument the sample board's values are used, and the expected texts below rely on them.
    explicit Fixture(const BoardRecord& record = Board{}.Record()) {
        SelectedBoard device;
        device.FillFrom(record);
        dialog.InitDialog(device);
    }
    // Needed before anything that depends on keyboard focus, since a widget in an inactive window
    // does not report it. The result is returned for the caller's QVERIFY; used in here, the macro
    // would leave only this helper and the test would go on.
    bool Show() {
        dialog.show();
        dialog.activateWindow();
        return QTest::qWaitForWindowActive(&dialog);
    }
    // Gives null when no child has both this name and this type. Callers use the result unchecked,
    // so the names must match the dialog's object names.
    template <typename T>
    T* Get(const char* name) {
        return dialog.findChild<T*>(name);
    }
    QLineEdit* Edit(const char* name) { return Get<QLineEdit>(name); }
    IpAddressEdit* Address(const char* name) { return Get<IpAddressEdit>(name); }
    // Deletes and types with key events, as a user would, so the edit's input limits apply and it
    // reports the change as user editing. An empty text types nothing and leaves the field blank.
    void Replace(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    void ClickOk() { QTest::mouseClick(Get<QPushButton>("btnOk"), Qt::LeftButton); }
    // Both conditions count: a dialog that is still open must not pass, nor one closed by Cancel.
    bool Accepted() const { return !dialog.isVisible() && dialog.result() == QDialog::Accepted; }
};

}  // namespace

// Each test builds its own Fixture, changes the controls, leaves by OK or Cancel, and then checks
// two outcomes: the messages recorded in the notice and the values in Settings(). A refused entry
// shows as a message with the dialog still open, an accepted one as a closed dialog with new
// settings.
class TestConfigureDialog : public QObject {
    Q_OBJECT

private slots:
    void prefilledFromTheRecord();
    void dhcpAndBaudPrefill_data();
    void dhcpAndBaudPrefill();
    void baudListInCodeOrder();
    void okTakesTheEditedValues();
    void okWithoutChangesKeepsTheBoardsSettings();
    void portEntry_data();
    void portEntry();
    void deviceNameEntry_data();
    void deviceNameEntry();
    void nameEditHoldsAtMost26Characters();
    void storedNameOfControlBytes_data();
    void storedNameOfControlBytes();
    void printableNameAfterAnUnprintableOne();
    void cancelTakesNothing_data();
    void cancelTakesNothing();
};

// Read without Show(): InitDialog alone has to fill every control. The serial number and the MAC
// address are shown but cannot be edited.
void TestConfigureDialog::prefilledFromTheRecord() {
    Fixture f;
    QCOMPARE(f.Edit("ctlSerialNumber")->text(), QStringLiteral("ZQ00012345"));
    QCOMPARE(f.Edit("ctlMac")->text(), QStringLiteral("00-0A-1B-2C-3D-4E"));
    QVERIFY(f.Edit("ctlSerialNumber")->isReadOnly());
    QVERIFY(f.Edit("ctlMac")->isReadOnly());
    QCOMPARE(f.Address("ctlIpAddress")->Text(), QStringLiteral("192.168.0.10"));
    QCOMPARE(f.Address("ctlSubnetMask")->Text(), QStringLiteral("255.255.255.0"));
    QCOMPARE(f.Address("ctlGateway")->Text(), QStringLiteral("192.168.0.1"));
    QCOMPARE(f.Edit("ctlDeviceName")->text(), QStringLiteral("Line 3 press"));
    QCOMPARE(f.Edit("ctlTcpPort")->text(), QStringLiteral("10001"));
    QVERIFY(!f.Get<QCheckBox>("ctlDhcp")->isChecked());
    QCOMPARE(f.Get<QComboBox>("ctlBaud")->currentText(), QStringLiteral("9600"));
}

void TestConfigureDialog::dhcpAndBaudPrefill_data() {
    QTest::addColumn<int>("dhcp");
    QTest::addColumn<int>("baudCode");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("baud");
    QTest::addColumn<QString>("portText");
    QTest::newRow("dhcp 1, code 3") << 1 << 3 << 515 << true << "9600"
                                    << "515";
    QTest::newRow("dhcp 0, code 12") << 0 << 12 << 0 << false << "115200"
                                     << "0";
    // Any DHCP value but 0 ticks the box, here 2. The largest port must show as 65535, not as a
    // negative number.
    QTest::newRow("dhcp 2, code 0") << 2 << 0 << 0xFFFF << true << "1200"
                                    << "65535";
    // Codes 7 and 12 both select 115200, the last of the eight rates.
    QTest::newRow("code 7") << 0 << 7 << 1 << false << "115200"
                            << "1";
}

void TestConfigureDialog::dhcpAndBaudPrefill() {
    QFETCH(int, dhcp);
    QFETCH(int, baudCode);
    QFETCH(int, port);
    QFETCH(bool, ticked);
    QFETCH(QString, baud);
    QFETCH(QString, portText);
    BoardRecord r = Board{}.Record();
    // The test columns are ints; each row's value fits the narrower field, so the casts lose
    // nothing.
    r.dhcp = static_cast<std::uint8_t>(dhcp);
    r.baudCode = static_cast<std::uint16_t>(baudCode);
    r.tcpPort = static_cast<std::uint16_t>(port);
    Fixture f(r);
    QCOMPARE(f.Get<QCheckBox>("ctlDhcp")->isChecked(), ticked);
    QCOMPARE(f.Get<QComboBox>("ctlBaud")->currentText(), baud);
    QCOMPARE(f.Edit("ctlTcpPort")->text(), portText);
}

void TestConfigureDialog::baudListInCodeOrder() {
    Fixture f;
    auto* combo = f.Get<QComboBox>("ctlBaud");
    // A fixed list, so a rate that is not in it cannot be typed.
    QVERIFY(!combo->isEditable());
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    // The order matters beyond looks: okTakesTheEditedValues() picks index 6 and expects 57600.
    QCOMPARE(items,
             (QStringList{"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
}

void TestConfigureDialog::okTakesTheEditedValues() {
    Fixture f;
    QVERIFY(f.Show());
    f.Address("ctlIpAddress")->SetText("192.168.1.50");
    // The last field is 128 before it is cleared. Had the blank kept its old value, the mask would
    // be 0xFFFFFF80 instead of 0xFFFFFF00.
    f.Address("ctlSubnetMask")->SetText("255.255.255.128");
    f.Address("ctlSubnetMask")->Field(3)->clear();  // a blank field counts as 0
    f.Address("ctlGateway")->SetText("192.168.1.1");
    // Ticking DHCP leaves the static entries open: they are sent as well.
    QTest::mouseClick(f.Get<QCheckBox>("ctlDhcp"), Qt::LeftButton);
    QVERIFY(f.Address("ctlIpAddress")->isEnabled());
    // The edit holds Unicode, the settings Latin-1: the accented letter has to arrive as the
    // single byte 0xE9.
    f.Edit("ctlDeviceName")->setText(QString::fromUtf8("Caf\u00E9 line"));
    f.Replace(f.Edit("ctlTcpPort"), "515");
    f.Get<QComboBox>("ctlBaud")->setCurrentIndex(6);
    f.ClickOk();
    QVERIFY(f.Accepted());
    QVERIFY(f.notice.shown.isEmpty());
    const ConfigSettings& s = f.dialog.Settings();
    QCOMPARE(s.ipAddress, 0xC0A80132u);
    QCOMPARE(s.subnetMask, 0xFFFFFF00u);
    QCOMPARE(s.gateway, 0xC0A80101u);
    QVERIFY(s.dhcp);
    QCOMPARE(s.deviceName, std::string("Caf\xE9 line"));
    QCOMPARE(s.tcpPort, std::uint16_t{515});
    QCOMPARE(s.baud, std::string("57600"));
}

void TestConfigureDialog::okWithoutChangesKeepsTheBoardsSettings() {
    BoardRecord r = Board{}.Record();
    std::memset(r.deviceName, 'Z', ENET_NAME_LEN);  // a full field, no NUL
    r.dhcp = 1;
    r.tcpPort = 0xFFFF;
    Fixture f(r);
    QVERIFY(f.Show());
    // Return sent to the dialog, so this test accepts through the default button and not by a
    // click.
    QTest::keyClick(&f.dialog, Qt::Key_Return);
    QVERIFY(f.Accepted());
    const ConfigSettings& s = f.dialog.Settings();
    // What the record itself says is the expected result, so passing through the controls must not
    // alter any value. Fields are compared one by one so that a failure names the one that
    // changed.
    const ConfigSettings board = SettingsOf(r);
    QCOMPARE(s.ipAddress, board.ipAddress);
    QCOMPARE(s.subnetMask, board.subnetMask);
    QCOMPARE(s.gateway, board.gateway);
    QCOMPARE(s.dhcp, board.dhcp);
    QCOMPARE(s.deviceName, board.deviceName);
    QCOMPARE(s.tcpPort, board.tcpPort);
    QCOMPARE(s.baud, board.baud);
}

void TestConfigureDialog::portEntry_data() {
    QTest::addColumn<QString>("text");
    // -1 is free as a marker because real ports run from 0 to 65535.
    QTest::addColumn<int>("port");  // -1: refused
    QTest::addColumn<QString>("message");
    const QString integer = ConfigureDialog::NOT_AN_INTEGER;
    const QString range = ConfigureDialog::PORT_OUT_OF_RANGE;
    // Two refusals are kept apart: text that is no whole decimal number, and a whole number
    // outside 0 to 65535. The 24-digit row belongs to the second although it fits no 64-bit type,
    // so a failed conversion alone does not mean "not an integer". Spaces around the number and a
    // plus sign are accepted.
    QTest::newRow("12a") << "12a" << -1 << integer;
    QTest::newRow("empty") << "" << -1 << integer;
    QTest::newRow("1.5") << "1.5" << -1 << integer;
    QTest::newRow("hex") << "0x10" << -1 << integer;
    QTest::newRow("65536") << "65536" << -1 << range;
    QTest::newRow("-1") << "-1" << -1 << range;
    QTest::newRow("beyond 64 bits") << "123456789012345678901234" << -1 << range;
    QTest::newRow("0") << "0" << 0 << "";
    QTest::newRow("65535") << "65535" << 65535 << "";
    QTest::newRow("spaces and sign") << " +80 " << 80 << "";
}

void TestConfigureDialog::portEntry() {
    QFETCH(QString, text);
    QFETCH(int, port);
    QFETCH(QString, message);
    Fixture f;
    QVERIFY(f.Show());
    f.Replace(f.Edit("ctlTcpPort"), text);
    f.ClickOk();
    if (port < 0) {
        // Said once, and the dialog stays open on the port for another try.
        QCOMPARE(f.notice.Texts(), QStringList{message});
        QCOMPARE(f.notice.shown.front().owner, &f.dialog);
        QVERIFY(f.dialog.isVisible());
        QVERIFY(f.Edit("ctlTcpPort")->hasFocus());
        // The refused text is left selected, so typing replaces it. For the empty row both sides
        // are empty.
        QCOMPARE(f.Edit("ctlTcpPort")->selectedText(), text);
        // A refusal must not linger: the same dialog has to accept a good port afterwards.
        f.Replace(f.Edit("ctlTcpPort"), "8080");
        f.ClickOk();
        QVERIFY(f.Accepted());
        QCOMPARE(f.dialog.Settings().tcpPort, std::uint16_t{8080});
    } else {
        QVERIFY(f.notice.shown.isEmpty());
        QVERIFY(f.Accepted());
        QCOMPARE(f.dialog.Settings().tcpPort, static_cast<std::uint16_t>(port));
    }
}

void TestConfigureDialog::deviceNameEntry_data() {
    QTest::addColumn<QString>("name");
    // The expected bytes are Latin-1. An empty value is also right for the accepted empty name, so
    // the message column decides which case a row is.
    QTest::addColumn<QByteArray>("sent");  // empty with a message: refused
    QTest::addColumn<QString>("message");
    QTest::newRow("plain") << "Press 4" << QByteArray("Press 4") << "";
    QTest::newRow("Latin-1 letters") << QString::fromUtf8("\u00C5ngstr\u00F6m \u00BD")
                                     << QByteArray("\xC5ngstr\xF6m \xBD") << "";
    // Five code points go in, "Cafe" and a combining accent, and four bytes come out: the pair
    // must be composed into one letter before the conversion, as the accent alone has no Latin-1
    // byte.
    QTest::newRow("combining accent composed")
        << QString::fromUtf8("Cafe\u0301") << QByteArray("Caf\xE9") << "";
    QTest::newRow("empty") << "" << QByteArray() << "";
    QTest::newRow("euro sign") << QString::fromUtf8("5 \u20AC") << QByteArray()
                               << "The device name holds a character that is not ISO-8859-1 "
                                  "text; a board shows only those.";
    // Positions count from 1: the tab at index 1 is reported as position 2. The euro sign has a
    // message of its own, without a position.
    QTest::newRow("tab") << "a\tb" << QByteArray()
                         << "The device name holds a character that is not printable ISO-8859-1 "
                            "text (position 2).";
    QTest::newRow("C1 control") << QString::fromUtf8("ab\u0085") << QByteArray()
                                << "The device name holds a character that is not printable "
                                   "ISO-8859-1 text (position 3).";
}

void TestConfigureDialog::deviceNameEntry() {
    QFETCH(QString, name);
    QFETCH(QByteArray, sent);
    QFETCH(QString, message);
    Fixture f;
    QVERIFY(f.Show());
    // Set directly instead of typed, because a typed tab would move the focus rather than enter
    // the text.
    f.Edit("ctlDeviceName")->setText(name);
    f.ClickOk();
    if (message.isEmpty()) {
        QVERIFY(f.notice.shown.isEmpty());
        QVERIFY(f.Accepted());
        QCOMPARE(QByteArray::fromStdString(f.dialog.Settings().deviceName), sent);
    } else {
        QCOMPARE(f.notice.Texts(), QStringList{message});
        QCOMPARE(f.notice.shown.front().kind, RecordingNotice::Kind::Exclamation);
        QVERIFY(f.dialog.isVisible());
        QVERIFY(f.Edit("ctlDeviceName")->hasFocus());
    }
}

void TestConfigureDialog::nameEditHoldsAtMost26Characters() {
    Fixture f;
    QVERIFY(f.Show());
    QLineEdit* name = f.Edit("ctlDeviceName");
    f.Replace(name, QString(30, u'x'));
    // The four surplus characters are dropped while typing, so OK has nothing to refuse.
    QCOMPARE(name->text(), QString(26, u'x'));
    f.ClickOk();
    QVERIFY(f.Accepted());
    QCOMPARE(f.dialog.Settings().deviceName, std::string(26, 'x'));
}

// A record whose stored name is the given bytes (at most 26, NUL-padded).
BoardRecord WithStoredName(const QByteArray& bytes) {
    BoardRecord r = Board{}.Record();
    // The sample record already has a name. Without clearing, storing the one byte 0x7F would
    // leave "ine 3 press" behind it.
    std::memset(r.deviceName, 0, sizeof r.deviceName);
    // The length is capped at the field. A name of 26 bytes fills it and leaves no NUL, which is a
    // valid stored form.
    std::memcpy(r.deviceName, bytes.constData(),
                std::min<std::size_t>(bytes.size(), ENET_NAME_LEN));
    return r;
}

void TestConfigureDialog::storedNameOfControlBytes_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("terminal title sequence") << QByteArray("\x1B]0;x\x07") << "\\x1B]0;x\\x07";
    // Each byte takes four characters when escaped, so 104 are shown, far more than the 26 that
    // can be typed.
    QTest::newRow("26 control bytes, shown in full")
        << QByteArray(26, '\x01') << QString("\\x01").repeated(26);
    QTest::newRow("C1 byte beside a backslash") << QByteArray("a\\b\x85") << "a\\\\b\\x85";
    QTest::newRow("DEL alone") << QByteArray("\x7F") << "\\x7F";
}

// Escaped as the list shows it; OK on the escaped text takes nothing, a name typed over it is
// taken as typed.
void TestConfigureDialog::storedNameOfControlBytes() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    Fixture f(WithStoredName(stored));
    QVERIFY(f.Show());
    QLineEdit* name = f.Edit("ctlDeviceName");
    QCOMPARE(name->text(), shown);
    // The tool tip explains the escapes from the start, with the same text that OK gives as its
    // message below.
    QCOMPARE(name->toolTip(), QString::fromLatin1(ConfigureDialog::UNPRINTABLE_NAME));

    f.ClickOk();
    QCOMPARE(f.notice.Texts(), QStringList{QString::fromLatin1(ConfigureDialog::UNPRINTABLE_NAME)});
    QCOMPARE(f.notice.shown.front().kind, RecordingNotice::Kind::Exclamation);
    QVERIFY(f.dialog.isVisible());
    // Rejected is also the result before any closing, so it is the visibility check above that
    // shows the dialog is still open.
    QCOMPARE(f.dialog.result(), int(QDialog::Rejected));
    QVERIFY(name->hasFocus());
    QCOMPARE(name->selectedText(), shown);

    f.Replace(name, QStringLiteral("Line 4"));
    f.ClickOk();
    QVERIFY(f.Accepted());
    // Still the one message from the first OK: the replacement name brought no other.
    QCOMPARE(f.notice.shown.size(), 1);
    QCOMPARE(f.dialog.Settings().deviceName, std::string("Line 4"));
}

// The dialog is prefilled again for each showing: nothing of an escaped name stays behind.
void TestConfigureDialog::printableNameAfterAnUnprintableOne() {
    // The first prefill puts 104 characters into the edit, more than its usual limit of 26 lets
    // through. The second must bring that limit back and clear the tool tip, which the typed 30
    // characters and the empty tip below check.
    Fixture f(WithStoredName(QByteArray(26, '\x1B')));
    SelectedBoard plain;
    plain.FillFrom(WithStoredName("Line 3 press"));
    f.dialog.InitDialog(plain);
    QVERIFY(f.Show());
    QLineEdit* name = f.Edit("ctlDeviceName");
    QCOMPARE(name->text(), QStringLiteral("Line 3 press"));
    QCOMPARE(name->toolTip(), QString());
    f.Replace(name, QString(30, u'x'));
    QCOMPARE(name->text(), QString(26, u'x'));
    f.ClickOk();
    QVERIFY(f.Accepted());
    QVERIFY(f.notice.shown.isEmpty());
    QCOMPARE(f.dialog.Settings().deviceName, std::string(26, 'x'));
}

void TestConfigureDialog::cancelTakesNothing_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("Escape") << true;
}

void TestConfigureDialog::cancelTakesNothing() {
    QFETCH(bool, escape);
    Fixture f;
    QVERIFY(f.Show());
    f.Replace(f.Edit("ctlTcpPort"), "12a");  // not even checked
    f.Replace(f.Edit("ctlDeviceName"), "Changed");
    if (escape) {
        // Sent to the focused control, the name edit after the last Replace, and not to the
        // dialog: Escape has to work while the user is typing, so the edit must pass it on.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else {
        QTest::mouseClick(f.Get<QPushButton>("btnCancel"), Qt::LeftButton);
    }
    QVERIFY(!f.dialog.isVisible());
    QCOMPARE(f.dialog.result(), int(QDialog::Rejected));
    // OK would refuse the port "12a", so an empty list shows that leaving this way runs no check.
    QVERIFY(f.notice.shown.isEmpty());
    // Neither "Changed" nor the prefilled name: the settings are filled on acceptance only, so
    // they keep their initial empty name.
    QCOMPARE(f.dialog.Settings().deviceName, std::string());
}

// Supplies main() with a QApplication, which widgets need. As the class with Q_OBJECT is defined
// in a source file, its moc output is included after it.
QTEST_MAIN(TestConfigureDialog)
#include "ConfigureDialogTest.moc"
