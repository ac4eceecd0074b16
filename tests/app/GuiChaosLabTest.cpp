// SPDX-License-Identifier: MIT
// The window against misbehaving simulated boards on the network lab's LAN: Exit and Escape at
// every phase of a scan and of a configuration's wait, and a hundred scans in a row while the
// simulator restarts, with every datagram of the lab captured. Runs inside tests/lab/lab-run
// only, beside a simulator that a script starts (and, for the hundred scans, restarts).
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QtTest>
#include <functional>

#include "app/Application.h"
#include "app/LogListBox.h"
#include "app/MainWindow.h"
#include "core/wire/BoardRecord.h"
#include "e2e/WireCapture.h"
#include "lab/LabCheck.h"
#include "support/RecordingNotice.h"

using namespace quorvane;
using namespace quorvane::testing;
using quorvane::e2e::WireCapture;
using quorvane::e2e::WireDatagram;

namespace {

// The configuration commands among what the lab sent to the boards.
std::vector<WireDatagram> ConfigurationCommands(WireCapture& capture) {
    std::vector<WireDatagram> commands;
    for (const WireDatagram& d : capture.ToBoards()) {
        if (d.payload.size() > offsetof(BoardRecord, operation) &&
            d.payload[offsetof(BoardRecord, operation)] == ENET_OP_CONFIGURE) {
            commands.push_back(d);
        }
    }
    return commands;
}

// Both ends of the lab's LAN are on this host: through every interface a scan would reach the
// simulator twice, from two addresses, where a real segment has the board on one side only.
AppOptions ThroughTheLan() {
    AppOptions options;
    options.interfaces = {QStringLiteral("lan0")};
    return options;
}

// How the user leaves the window.
enum class Leave { ExitButton, Escape };

void LeaveWindow(MainWindow& window, Leave how) {
    if (how == Leave::ExitButton) {
        QTest::mouseClick(window.findChild<QPushButton*>("btnExit"), Qt::LeftButton);
    } else {
        QTest::keyClick(&window, Qt::Key_Escape);
    }
}

}  // namespace

class TestGuiChaosLab : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void leavesAtEveryPhaseOfAScan_data();
    void leavesAtEveryPhaseOfAScan();
    void leavesAtEveryPhaseOfAConfigurationsWait_data();
    void leavesAtEveryPhaseOfAConfigurationsWait();
    void aHundredScansWhileTheSimulatorRestarts();
};

void TestGuiChaosLab::initTestCase() {
    if (!lab::InsidePrivateLab()) QSKIP("runs inside the network lab only");
    Application::SetIdentity();
}

void TestGuiChaosLab::leavesAtEveryPhaseOfAScan_data() {
    QTest::addColumn<int>("phase");  // 0: at once, 1: amid the replies, 2: after the scan
    QTest::addColumn<int>("how");
    for (int phase = 0; phase < 3; ++phase) {
        for (Leave how : {Leave::ExitButton, Leave::Escape}) {
            QTest::addRow("phase %d, %s", phase, how == Leave::Escape ? "Escape" : "Exit")
                << phase << static_cast<int>(how);
        }
    }
}

// The window goes after its closing pause, whatever the scan is doing, and sends only requests.
void TestGuiChaosLab::leavesAtEveryPhaseOfAScan() {
    QFETCH(int, phase);
    QFETCH(int, how);
    WireCapture capture;
    RecordingNotice notice;
    DiscoveryServices services = Application::RealServices(ThroughTheLan(), notice, notice);
    services.scanOptions.window = Duration{1500};
    MainWindow window(std::move(services));
    QVERIFY(window.InitDialog());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* log = window.findChild<LogListBox*>("ctlLog");

    QTest::mouseClick(window.findChild<QPushButton*>("btnScan"), Qt::LeftButton);
    QVERIFY(window.IsScanning());
    if (phase == 1) QTRY_VERIFY_WITH_TIMEOUT(log->Count() > 0, 5000);
    if (phase == 2) {
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsScanning(), 5000);
        QVERIFY(window.findChild<QPushButton*>("btnScan")->isEnabled());
    }
    LeaveWindow(window, static_cast<Leave>(how));
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 4000);
    QVERIFY(!window.IsScanning());
    capture.Stop();
    QVERIFY(!capture.ToBoards().empty());
    QCOMPARE(ConfigurationCommands(capture).size(), std::size_t{0});
}

void TestGuiChaosLab::leavesAtEveryPhaseOfAConfigurationsWait_data() {
    QTest::addColumn<int>("phase");  // 0: the dialog cancelled, 1: the pause, 2: the rescan
    QTest::addColumn<int>("how");
    for (int phase = 0; phase < 3; ++phase) {
        for (Leave how : {Leave::ExitButton, Leave::Escape}) {
            QTest::addRow("phase %d, %s", phase, how == Leave::Escape ? "Escape" : "Exit")
                << phase << static_cast<int>(how);
        }
    }
}

// Leaving while a configuration waits for its rescan closes the window after the pause, with no
// rescan; exactly one command left, for the board chosen, and only after OK (none when the
// dialog was cancelled).
void TestGuiChaosLab::leavesAtEveryPhaseOfAConfigurationsWait() {
    QFETCH(int, phase);
    QFETCH(int, how);
    WireCapture capture;
    RecordingNotice notice;
    DiscoveryServices services = Application::RealServices(ThroughTheLan(), notice, notice);
    services.scanOptions.window = Duration{1500};
    services.rescanDelayMs = 1000;
    services.runModal = [&](QDialog& dialog) {
        dialog.show();
        dialog.findChild<QLineEdit*>("ctlDeviceName")->setText("Chaos in the lab");
        if (phase == 0) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else {
            QTest::mouseClick(dialog.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        }
        return dialog.result();
    };
    MainWindow window(std::move(services));
    QVERIFY(window.InitDialog());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* log = window.findChild<LogListBox*>("ctlLog");

    QTest::mouseClick(window.findChild<QPushButton*>("btnScan"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.IsScanning(), 5000);
    int row = -1;
    for (int i = 0; i < log->Count() && row < 0; ++i) {
        if (log->LineText(i).startsWith("ZAQENET")) row = i;
    }
    QVERIFY(row >= 0);
    log->SetCurrentRow(row);
    const BoardRecord chosen = *window.SelectedRecord();
    QTest::mouseClick(window.findChild<QPushButton*>("btnConfigure"), Qt::LeftButton);
    if (phase == 2) QTRY_VERIFY_WITH_TIMEOUT(window.IsScanning(), 5000);
    LeaveWindow(window, static_cast<Leave>(how));
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 4000);
    QVERIFY(!window.IsScanning());
    QTest::qWait(1200);  // past the pause: a rescan that outlived the window would show here
    const std::size_t requestsAfterClosing = capture.ToBoards().size();
    QTest::qWait(300);
    QCOMPARE(capture.ToBoards().size(), requestsAfterClosing);
    capture.Stop();

    const std::vector<WireDatagram> commands = ConfigurationCommands(capture);
    QCOMPARE(commands.size(), static_cast<std::size_t>(phase == 0 ? 0 : 1));
    for (const WireDatagram& d : commands) {
        QCOMPARE(d.payload.size(), ENET_PACKET_SIZE);
        QCOMPARE(FormatMac(6, d.payload.data() + offsetof(BoardRecord, mac)),
                 FormatMac(6, chosen.mac));
        const std::string name(
            reinterpret_cast<const char*>(d.payload.data() + offsetof(BoardRecord, deviceName)));
        QCOMPARE(name, std::string("Chaos in the lab"));
        for (std::size_t i = offsetof(BoardRecord, reserved2); i < ENET_PACKET_SIZE; ++i) {
            QCOMPARE(int{d.payload[i]}, 0);
        }
    }
}

// A hundred short scans while the simulator comes and goes: each ends, the buttons return to
// the scan-complete state, every board is listed at most once, and nothing but requests leaves.
void TestGuiChaosLab::aHundredScansWhileTheSimulatorRestarts() {
    WireCapture capture;
    RecordingNotice notice;
    DiscoveryServices services = Application::RealServices(ThroughTheLan(), notice, notice);
    services.scanOptions.window = Duration{300};
    MainWindow window(std::move(services));
    QVERIFY(window.InitDialog());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* log = window.findChild<LogListBox*>("ctlLog");
    auto* scan = window.findChild<QPushButton*>("btnScan");
    int scansWithBoards = 0;
    for (int i = 0; i < 100; ++i) {
        QTest::mouseClick(scan, Qt::LeftButton);
        QVERIFY(window.IsScanning());
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsScanning(), 5000);
        QVERIFY(scan->isEnabled());
        QVERIFY(window.findChild<QPushButton*>("btnExit")->isEnabled());
        QSet<QString> macs;
        for (int row = 0; row < log->Count(); ++row) {
            if (!log->BoardTagAt(row)) continue;
            const QString mac = log->LineText(row).section(u'\t', 3, 3);
            QVERIFY2(!macs.contains(mac), qPrintable(log->LineText(row) + " listed twice, scan " + QString::number(i)));
            macs.insert(mac);
        }
        QVERIFY(macs.size() <= 3);
        if (!macs.isEmpty()) ++scansWithBoards;
    }
    QVERIFY2(scansWithBoards > 0, "the simulator never answered");
    window.accept();
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 4000);
    capture.Stop();
    QCOMPARE(ConfigurationCommands(capture).size(), std::size_t{0});
}

QTEST_MAIN(TestGuiChaosLab)
#include "GuiChaosLabTest.moc"
