// SPDX-License-Identifier: MIT
// The program's window scanning simulated boards on the network lab's LAN: real sockets, the
// real clock, a broadcast to 255.255.255.255. Runs inside tests/lab/lab-run only, beside
// quorvane-sim --bind 0.0.0.0 --count 3 --unknown-every 3 (with-simulator.sh starts it).
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "AppTestSupport.h"
#include "CEnetApp.h"
#include "CEnetDiscoveryDlg.h"
#include "CLogListBox.h"

using namespace quorvane;
using namespace quorvane::testing;

class TestGuiLab : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void scansTheSimulatedBoardsAndExitsAtOnce();
};

void TestGuiLab::initTestCase() {
    if (qEnvironmentVariable("QUORVANE_IN_LAB") != "1") QSKIP("runs inside the network lab only");
    CEnetApp::SetIdentity();
}

void TestGuiLab::scansTheSimulatedBoardsAndExitsAtOnce() {
    RecordingNotice notice;
    CEnetDiscoveryDlg window(CEnetApp::RealServices(AppOptions{}, notice));
    QVERIFY(window.InitDialog());  // the lab's LAN is a usable adapter
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* log = window.findChild<CLogListBox*>("ctlLog");
    auto* scan = window.findChild<QPushButton*>("btnScan");

    QTest::mouseClick(scan, Qt::LeftButton);
    QVERIFY(window.IsScanning());
    // The scan listens for five seconds of real time.
    QTRY_VERIFY_WITH_TIMEOUT(!window.IsScanning(), 15000);
    QCOMPARE(log->count(), 3);
    QCOMPARE(notice.tells, QStringList());
    int known = 0;
    for (int row = 0; row < log->count(); ++row) {
        const QString line = log->item(row)->text();
        QCOMPARE(line.count(u'\t'), 4);
        if (line.startsWith("ZAQENET   \t\t")) ++known;
        QCOMPARE(log->DeviceTagAt(row), row);
        log->setCurrentRow(row);
        QVERIFY(window.SelectedDevice().has_value());
        QVERIFY(window.findChild<QPushButton*>("btnInformation")->isEnabled());
    }
    QCOMPARE(known, 2);  // every third generated board is of another type

    // Exit during a scan: the worker's wait ends at once, and so does the window.
    QTest::mouseClick(scan, Qt::LeftButton);
    QVERIFY(window.IsScanning());
    QTest::mouseClick(window.findChild<QPushButton*>("btnExit"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 1000);
    QVERIFY(!window.IsScanning());
    QVERIFY(window.DeviceList().IsEmpty());
}

QTEST_MAIN(TestGuiLab)
#include "tst_gui_lab.moc"
