// SPDX-License-Identifier: MIT
// The program's window scanning simulated boards on the network lab's LAN: real sockets, the
// real clock, a broadcast to 255.255.255.255. Runs inside tests/lab/lab-run only, beside
// quorvane-sim --bind 0.0.0.0 --count 3 --unknown-every 3 (with-simulator.sh starts it).
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <cstdio>
#include <functional>

#include "app/Application.h"
#include "app/LogListBox.h"
#include "app/MainWindow.h"
#include "core/wire/TextField.h"
#include "lab/LabCheck.h"
#include "support/Bytes.h"
#include "support/RecordingNotice.h"

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// Calls back on each paint of a widget.
class PaintWatch final : public QObject {
public:
    PaintWatch(QWidget& widget, std::function<void()> painted) : m_painted(std::move(painted)) {
        widget.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) m_painted();
        return false;
    }

private:
    std::function<void()> m_painted;
};

}  // namespace

class TestGuiLab : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void scansTheSimulatedBoardsAndExitsAfterThePause();
    void configuresABoardAndShowsItAfterTheRescan();
};

namespace {

// Both ends of the lab's LAN are on this host, so a scan through every interface would reach the
// simulator twice, from two addresses; a real segment has the board on one side only.
AppOptions ThroughTheLan() {
    AppOptions options;
    options.interfaces = {QStringLiteral("lan0")};
    return options;
}

}  // namespace

void TestGuiLab::initTestCase() {
    if (!lab::InsidePrivateLab()) QSKIP("runs inside the network lab only");
    Application::SetIdentity();
}

void TestGuiLab::scansTheSimulatedBoardsAndExitsAfterThePause() {
    RecordingNotice notice;
    MainWindow window(Application::RealServices(ThroughTheLan(), notice, notice));
    QVERIFY(window.InitDialog());  // the lab's LAN is a usable adapter
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* log = window.findChild<LogListBox*>("ctlLog");
    auto* scan = window.findChild<QPushButton*>("btnScan");

    QTest::mouseClick(scan, Qt::LeftButton);
    QVERIFY(window.IsScanning());
    // The scan listens for five seconds of real time.
    QTRY_VERIFY_WITH_TIMEOUT(!window.IsScanning(), 15000);
    QCOMPARE(log->Count(), 3);
    QCOMPARE(notice.Tells(), QStringList());
    int known = 0;
    for (int row = 0; row < log->Count(); ++row) {
        const QString line = log->LineText(row);
        QCOMPARE(line.count(u'\t'), 4);
        if (line.startsWith("ZAQENET   \t\t")) ++known;
        QCOMPARE(log->BoardTagAt(row), row);
        log->SetCurrentRow(row);
        QVERIFY(window.SelectedRecord().has_value());
        QVERIFY(window.findChild<QPushButton*>("btnInformation")->isEnabled());
    }
    QCOMPARE(known, 2);  // every third generated board is of another type

    // Exit during a scan: the worker's wait ends at once and it is joined within the pause;
    // the window paints through the 2000 ms and goes after them.
    QTest::mouseClick(scan, Qt::LeftButton);
    QVERIFY(window.IsScanning());
    QElapsedTimer clock;
    qint64 lastPaint = -1;
    PaintWatch paints(window, [&] { lastPaint = clock.elapsed(); });
    clock.start();
    QTest::mouseClick(window.findChild<QPushButton*>("btnExit"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.IsScanning(), 1000);
    QVERIFY(window.isVisible());
    QTimer::singleShot(1500, &window, [&window] { window.update(); });
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 10000);
    const qint64 closedAt = clock.elapsed();
    std::printf("closing pause: window gone %lld ms after Exit, last painted at %lld ms\n",
                static_cast<long long>(closedAt), static_cast<long long>(lastPaint));
    QVERIFY2(closedAt >= 2000, qPrintable(QString::number(closedAt)));
    QVERIFY2(lastPaint >= 1500, qPrintable(QString::number(lastPaint)));
    QVERIFY(window.Boards().Empty());
}

void TestGuiLab::configuresABoardAndShowsItAfterTheRescan() {
    RecordingNotice notice;
    DiscoveryServices services = Application::RealServices(ThroughTheLan(), notice, notice);
    int dialogsRun = 0;
    // The user: renames the board and gives it another port in the Configure dialog, and reads
    // the Information dialog.
    QString shownName;
    services.runModal = [&](QDialog& dialog) {
        ++dialogsRun;
        dialog.show();
        if (dialog.objectName() == "configureDlg") {
            dialog.findChild<QLineEdit*>("ctlDeviceName")->setText("Renamed in the lab");
            dialog.findChild<QLineEdit*>("ctlTcpPort")->setText("4001");
            QTest::mouseClick(dialog.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        } else {
            shownName = dialog.findChild<QLineEdit*>("ctlDeviceName")->text();
            dialog.accept();
        }
        return dialog.result();
    };
    services.rescanDelayMs = 1500;  // the simulator applies a command after 1000 ms
    MainWindow window(std::move(services));
    QVERIFY(window.InitDialog());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* log = window.findChild<LogListBox*>("ctlLog");

    QTest::mouseClick(window.findChild<QPushButton*>("btnScan"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.IsScanning(), 15000);
    QCOMPARE(log->Count(), 3);
    log->SetCurrentRow(0);  // the first generated board is of type 201
    const BoardRecord before = *window.SelectedRecord();

    QTest::mouseClick(window.findChild<QPushButton*>("btnConfigure"), Qt::LeftButton);
    QCOMPARE(dialogsRun, 1);
    QVERIFY(notice.DialogBoxes().isEmpty());
    // The pause before the rescan: buttons disabled, the window still responsive.
    QVERIFY(!window.findChild<QPushButton*>("btnScan")->isEnabled());
    QVERIFY(!window.findChild<QPushButton*>("btnConfigure")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(window.IsScanning(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!window.IsScanning(), 15000);

    int row = -1;
    for (int i = 0; i < log->Count(); ++i) {
        if (log->LineText(i).contains(FormatMac(6, before.mac).c_str())) row = i;
    }
    QVERIFY(row >= 0);
    log->SetCurrentRow(row);
    const BoardRecord after = *window.SelectedRecord();
    QCOMPARE(FieldBytes(after.deviceName, ENET_NAME_LEN), std::string("Renamed in the lab"));
    QCOMPARE(ValueOf(after.tcpPort), std::uint16_t{4001});
    QCOMPARE(ValueOf(after.ipAddress), ValueOf(before.ipAddress));  // what was not edited stays

    QTest::mouseClick(window.findChild<QPushButton*>("btnInformation"), Qt::LeftButton);
    QCOMPARE(shownName, QString("Renamed in the lab"));
    window.accept();
}

QTEST_MAIN(TestGuiLab)
#include "GuiLabTest.moc"
