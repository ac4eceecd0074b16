// SPDX-License-Identifier: MIT
#include <QtTest>
#include <cstring>

#include "core/discovery/BoardTable.h"
#include "dialogs/SelectedBoard.h"
#include "support/Board.h"

using namespace quorvane;
using quorvane::testing::Board;

namespace {

// Checks how SelectedBoard::FillFrom turns a raw board record into the texts and numbers the
// dialogs use. Each test takes the sample record, overwrites the members it is about, fills a
// SelectedBoard and compares its public members. The cases centre on the fixed-size text fields,
// which may lack a NUL and may hold control bytes. This function converts the UTF-8 strings for
// comparison with Qt's; no window is involved.
QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

class TestSelectedBoard : public QObject {
    Q_OBJECT

private slots:
    void fillsEveryFieldFromTheRecord();
    void firmwareText_data();
    void firmwareText();
    void dswBits_data();
    void dswBits();
    void boardTextsAreShownSafely();
    void fullFieldsAreReadToTheirEndAndNoFurther();
};

// Port and baud code are at values where the number matters: 0xFFFF must come out as 65535, and
// the code stays 9 here rather than becoming a rate.
void TestSelectedBoard::fillsEveryFieldFromTheRecord() {
    BoardRecord r = Board{}.Record();
    r.dhcp = 1;
    r.tcpPort = 0xFFFF;
    r.baudCode = 9;
    SelectedBoard d;
    d.FillFrom(r);
    QCOMPARE(Q(d.m_ipAddress), QStringLiteral("192.168.0.10"));
    QCOMPARE(Q(d.m_gateway), QStringLiteral("192.168.0.1"));
    QCOMPARE(Q(d.m_subnetMask), QStringLiteral("255.255.255.0"));
    QCOMPARE(Q(d.m_mac), QStringLiteral("00-0A-1B-2C-3D-4E"));
    QCOMPARE(Q(d.m_deviceName), QStringLiteral("Line 3 press"));
    QCOMPARE(Q(d.m_serialNumber), QStringLiteral("ZQ00012345"));
    QCOMPARE(Q(d.m_dhcp), QStringLiteral("Enabled"));
    QCOMPARE(d.m_tcpPort, std::uint16_t{65535});
    QCOMPARE(d.m_baudCode, std::uint16_t{9});

    r.dhcp = 0;
    r.ipAddress = r.gateway = r.subnetMask = 0;
    d.FillFrom(r);
    QCOMPARE(Q(d.m_dhcp), QStringLiteral("Disabled"));
    QCOMPARE(Q(d.m_ipAddress), QStringLiteral("0.0.0.0"));
    QCOMPARE(Q(d.m_gateway), QStringLiteral("0.0.0.0"));
    QCOMPARE(Q(d.m_subnetMask), QStringLiteral("0.0.0.0"));
}

// The version and date are the raw bytes of two separate fields, which the text joins as "v",
// version, space, date.
void TestSelectedBoard::firmwareText_data() {
    QTest::addColumn<QByteArray>("version");  // up to 5 bytes
    QTest::addColumn<QByteArray>("date");     // up to 10 bytes
    QTest::addColumn<QString>("text");
    QTest::newRow("four and ten") << QByteArray("1.23") << QByteArray("2024-05-17")
                                  << QStringLiteral("v1.23 2024-05-17");
    // The "v" and the space remain even when both parts are empty.
    QTest::newRow("empty") << QByteArray() << QByteArray() << QStringLiteral("v ");
    // Without a NUL the version ends at its field; the date is still read from its own field.
    QTest::newRow("five without NUL")
        << QByteArray("12.34") << QByteArray("01/02/2025") << QStringLiteral("v12.34 01/02/2025");
    QTest::newRow("control byte escaped")
        << QByteArray("1\n2") << QByteArray("x") << QStringLiteral("v1\\x0A2 x");
}

void TestSelectedBoard::firmwareText() {
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, date);
    QFETCH(QString, text);
    BoardRecord r = Board{}.Record();
    // Cleared first, so a version or date shorter than its field ends at a NUL and not in the
    // sample's leftover characters.
    std::memset(r.firmwareVersion, 0, ENET_FW_VERSION_LEN);
    std::memset(r.firmwareDate, 0, ENET_FW_DATE_LEN);
    // Copies as many bytes as the row holds, with no limit here: a new row must keep to 5 bytes of
    // version and 10 of date.
    std::memcpy(r.firmwareVersion, version.constData(), version.size());
    std::memcpy(r.firmwareDate, date.constData(), date.size());
    SelectedBoard d;
    d.FillFrom(r);
    QCOMPARE(Q(d.m_firmware), text);
}

// Bit 0 is the first switch. 0x05 is binary 0101, so the first and third are On; the upper four
// bits belong to no switch, and 0xF0 therefore gives four times Off.
void TestSelectedBoard::dswBits_data() {
    QTest::addColumn<int>("dsw");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("0x05") << 0x05 << QStringList{"On", "Off", "On", "Off"};
    QTest::newRow("0xF0 high bits only") << 0xF0 << QStringList{"Off", "Off", "Off", "Off"};
    QTest::newRow("0x0A") << 0x0A << QStringList{"Off", "On", "Off", "On"};
    QTest::newRow("0xFF") << 0xFF << QStringList{"On", "On", "On", "On"};
}

void TestSelectedBoard::dswBits() {
    QFETCH(int, dsw);
    QFETCH(QStringList, texts);
    BoardRecord r = Board{}.Record();
    r.dsw = static_cast<std::uint8_t>(dsw);
    SelectedBoard d;
    d.FillFrom(r);
    // Comparing whole lists also checks that there are exactly four switches.
    QStringList shown;
    for (const std::string& s : d.m_dsw) shown << Q(s);
    QCOMPARE(shown, texts);
}

void TestSelectedBoard::boardTextsAreShownSafely() {
    BoardRecord r = Board{}.Record();
    // The ten bytes copied next bring no NUL, so the cleared field is what ends the name.
    std::memset(r.deviceName, 0, ENET_NAME_LEN);
    // The byte E9 becomes the letter U+00E9 in both forms of the name; only the tab and the escape
    // byte are treated differently.
    std::memcpy(r.deviceName, "Caf\xE9\tA\x1B[2J", 10);
    // Ten bytes that fill the field. The board's own backslash is doubled in the result, so it
    // cannot be mistaken for the start of an escape such as \x7F.
    std::memcpy(r.serialNumber, "SN\x7F\x01\\12345", ENET_SERIAL_LEN);
    SelectedBoard d;
    d.FillFrom(r);
    // The edit starts from the very characters; what is only shown is escaped.
    QCOMPARE(Q(d.m_deviceName), QString::fromUtf8("Caf\u00E9\tA\x1B[2J"));
    QCOMPARE(Q(d.m_deviceNameShown), QString::fromUtf8("Caf\u00E9\\x09A\\x1B[2J"));
    QCOMPARE(Q(d.m_serialNumber), QStringLiteral("SN\\x7F\\x01\\\\12345"));
}

// Reading past the name would give more than 26 characters. Both bytes of the port are 0x41, so
// the byte order makes no difference to what would follow.
void TestSelectedBoard::fullFieldsAreReadToTheirEndAndNoFurther() {
    BoardRecord r = Board{}.Record();
    std::memset(r.deviceName, 'N', ENET_NAME_LEN);  // 26 characters, no NUL
    r.tcpPort = 0x4141;                             // would read as "AA" past the field
    SelectedBoard d;
    d.FillFrom(r);
    QCOMPARE(Q(d.m_deviceName), QString(26, u'N'));
    // The sample's serial number also fills its field without a NUL, and must stop at 10.
    QCOMPARE(Q(d.m_serialNumber).size(), 10);
}

// Runs without an application object, which is enough because these tests create no widget.
QTEST_APPLESS_MAIN(TestSelectedBoard)
#include "SelectedBoardTest.moc"
