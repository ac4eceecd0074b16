// SPDX-License-Identifier: MIT
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <cstring>

#include "core/discovery/BoardTable.h"
#include "dialogs/InformationDialog.h"
#include "dialogs/IpAddressEdit.h"
#include "dialogs/SelectedBoard.h"
#include "support/Board.h"

using namespace quorvane;
using quorvane::testing::Board;

namespace {

QString TextOf(const QWidget& dialog, const char* name) {
    if (auto* address = dialog.findChild<IpAddressEdit*>(name)) return address->Text();
    if (auto* edit = dialog.findChild<QLineEdit*>(name)) return edit->text();
    if (auto* lines = dialog.findChild<QPlainTextEdit*>(name)) return lines->toPlainText();
    return QStringLiteral("<no control %1>").arg(name);
}

SelectedBoard BoardOf(const BoardRecord& record) {
    SelectedBoard device;
    device.FillFrom(record);
    return device;
}

NetworkInterface Own(const char* name, unsigned index, Ipv4Address address) {
    NetworkInterface entry;
    entry.name = name;
    entry.index = index;
    entry.address = address;
    entry.prefixLength = 24;
    entry.broadcast = address | 0xFFu;
    entry.up = entry.canBroadcast = true;
    return entry;
}

}  // namespace

class TestInformationDialog : public QObject {
    Q_OBJECT

private slots:
    void showsEveryReportedSetting();
    void valuesAsTheyAreRead_data();
    void valuesAsTheyAreRead();
    void showsWhereTheBoardWasHeard_data();
    void showsWhereTheBoardWasHeard();
    void tabReadsTheFieldsAfterOk();
    void nothingCanBeEdited();
    void refillsForEachShowing();
    void closes_data();
    void closes();
};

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

void TestInformationDialog::valuesAsTheyAreRead_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("baud code 9") << QByteArray("ctlBaud") << 9 << "115200";
    QTest::newRow("baud code 6") << QByteArray("ctlBaud") << 6 << "57600";
    QTest::newRow("port 0xFFFF") << QByteArray("ctlTcpPort") << 0xFFFF << "65535";
    QTest::newRow("address 0") << QByteArray("ctlIpAddress") << 0 << "0.0.0.0";
    QTest::newRow("DHCP on") << QByteArray("ctlDhcp") << 1 << "Enabled";
    QTest::newRow("unknown type shown") << QByteArray("ctlMac") << 7 << "00-0A-1B-2C-3D-4E";
}

void TestInformationDialog::valuesAsTheyAreRead() {
    QFETCH(QByteArray, field);
    QFETCH(int, value);
    QFETCH(QString, shown);
    BoardRecord r = Board{}.Record();
    if (field == "ctlBaud") r.baudCode = static_cast<std::uint16_t>(value);
    if (field == "ctlTcpPort") r.tcpPort = static_cast<std::uint16_t>(value);
    if (field == "ctlIpAddress") r.ipAddress = static_cast<std::uint32_t>(value);
    if (field == "ctlDhcp") r.dhcp = static_cast<std::uint8_t>(value);
    if (field == "ctlMac") r.deviceType = static_cast<std::uint32_t>(value);
    InformationDialog dialog;
    dialog.InitDialog(BoardOf(r));
    QCOMPARE(TextOf(dialog, field.constData()), shown);
}

// The board's entry as a scan's table holds it: heard on the interfaces named (by index), its
// warnings worked out against a computer with lan0 192.0.2.1/24 and wlan0 198.51.100.1/24.
void TestInformationDialog::showsWhereTheBoardWasHeard_data() {
    QTest::addColumn<quint32>("address");
    QTest::addColumn<QList<unsigned>>("heardOn");  // interface indexes, in order heard
    QTest::addColumn<QString>("interfaces");
    QTest::addColumn<QStringList>("warnings");
    QTest::newRow("in its interface's subnet: no warning")
        << quint32(0xC000020Au) << QList<unsigned>{2} << "lan0" << QStringList{};
    QTest::newRow("two interfaces, first heard first")
        << quint32(0xC000020Au) << QList<unsigned>{3, 2} << "wlan0, lan0" << QStringList{};
    QTest::newRow("foreign subnet: the warning")
        << quint32(0xCB007132u) << QList<unsigned>{3} << "wlan0"
        << QStringList{
               "address 203.0.113.50 is outside the subnet of wlan0: configurable from "
               "here, not reachable by TCP"};
    QTest::newRow("this computer's address and a foreign subnet: both, one a line")
        << quint32(0xC0000201u) << QList<unsigned>{3} << "wlan0"
        << QStringList{
               "address 192.0.2.1 is outside the subnet of wlan0: configurable from "
               "here, not reachable by TCP",
               "address 192.0.2.1 is this computer's (lan0)"};
    QTest::newRow("interface the system did not name: nothing shown")
        << quint32(0xC000020Au) << QList<unsigned>{0} << "" << QStringList{};
}

void TestInformationDialog::showsWhereTheBoardWasHeard() {
    QFETCH(quint32, address);
    QFETCH(QList<unsigned>, heardOn);
    QFETCH(QString, interfaces);
    QFETCH(QStringList, warnings);
    const std::vector<NetworkInterface> computer = {Own("lan0", 2, 0xC0000201u),
                                                    Own("wlan0", 3, 0xC6336401u)};
    BoardTable table;
    const BoardRecord record = Board{.ipAddress = address}.Record();
    for (unsigned index : heardOn) {
        std::string name;
        for (const NetworkInterface& own : computer) {
            if (own.index == index) name = own.name;
        }
        table.Add(record, ReplySource{address, index, name});
    }
    table.ComputeWarnings(computer);
    QCOMPARE(table.Size(), std::size_t{1});
    SelectedBoard device;
    device.FillFrom(table.Entries().front());
    InformationDialog dialog;
    // A board shown before leaves nothing behind.
    SelectedBoard other = device;
    other.m_interfaces = "eth9";
    other.m_warnings = {"left over"};
    dialog.InitDialog(other);
    dialog.InitDialog(device);
    QCOMPARE(TextOf(dialog, "ctlInterfaces"), interfaces);
    QCOMPARE(TextOf(dialog, "ctlWarnings"), warnings.join(u'\n'));
    QCOMPARE(TextOf(dialog, "ctlIpAddress"), QString::fromStdString(AddressToText(address)));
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
        "btnOk",           "ctlIpAddress",    "ctlGateway", "ctlSubnetMask", "ctlMac",
        "ctlDeviceName",   "ctlTcpPort",      "ctlBaud",    "ctlSerialNumber", "ctlDhcp",
        "ctlFirmware",     "ctlDsw1",         "ctlDsw2",    "ctlDsw3",       "ctlDsw4",
        "ctlInterfaces",   "ctlWarnings",     "btnOk"};
    QStringList reached;
    for (int i = 0; i < expected.size(); ++i) {
        reached << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                : QStringLiteral("(none)"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(reached, expected);
    // Enter on a field is OK.
    dialog.findChild<QWidget*>("ctlDsw2")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestInformationDialog::nothingCanBeEdited() {
    BoardRecord r = Board{}.Record();
    std::memcpy(r.deviceName, "Bad\x07name\r\n", 11);
    InformationDialog dialog;
    dialog.InitDialog(BoardOf(r));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
        QVERIFY2(edit->isReadOnly(), qPrintable(edit->objectName()));
    }
    for (QPlainTextEdit* lines : dialog.findChildren<QPlainTextEdit*>()) {
        QVERIFY2(lines->isReadOnly(), qPrintable(lines->objectName()));
    }
    QVERIFY(dialog.findChild<QPlainTextEdit*>("ctlWarnings") != nullptr);
    auto* name = dialog.findChild<QLineEdit*>("ctlDeviceName");
    QTest::keyClicks(name, "xyz");
    // The bell and the line breaks show as escapes, not as nothing.
    QCOMPARE(name->text(), QStringLiteral("Bad\\x07name\\x0D\\x0A"));
    QVERIFY(dialog.findChild<QPushButton*>("btnOk")->hasFocus());
}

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
    dialog.setResult(-1);
    if (key == 0) {
        QTest::mouseClick(dialog.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
    } else {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
    }
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), result);
}

QTEST_MAIN(TestInformationDialog)
#include "InformationDialogTest.moc"
