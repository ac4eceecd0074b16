// SPDX-License-Identifier: MIT
#include <QScrollBar>
#include <QtTest>

#include "app/LogLineDelegate.h"
#include "app/LogListBox.h"
#include "dialogs/DialogUnits.h"
#include "protocol/LogWriter.h"

using namespace quorvane;

class TestLogListBox : public QObject {
    Q_OBJECT

private slots:
    void linesKeepTheirDeviceTags();
    void writerSelectsEachNewLine();
    void tabsExpandToTheLogsStops_data();
    void tabsExpandToTheLogsStops();
    void horizontalRangeCoversTheWidestDrawnLine();
};

void TestLogListBox::linesKeepTheirDeviceTags() {
    LogListBox log;
    QCOMPARE(log.AddString("socket() error = x", LOG_NO_DEVICE), 0);
    QCOMPARE(log.AddString("ZAQENET   \t\tA", 0), 1);
    QCOMPARE(log.AddString("ZAQENET   \t\tB", 1), 2);
    QCOMPARE(log.DeviceTagAt(0), LOG_NO_DEVICE);
    QCOMPARE(log.DeviceTagAt(1), 0);
    QCOMPARE(log.DeviceTagAt(2), 1);
    QCOMPARE(log.DeviceTagAt(3), LOG_NO_DEVICE);
    QCOMPARE(log.DeviceTagAt(-1), LOG_NO_DEVICE);

    log.SetCurSel(2);
    QCOMPARE(log.SelectedDeviceTag(), 1);
    log.SetCurSel(0);
    QCOMPARE(log.SelectedDeviceTag(), LOG_NO_DEVICE);
    log.SetCurSel(-1);  // a refused line's index: no selection
    QVERIFY(log.selectedItems().isEmpty());
    QCOMPARE(log.SelectedDeviceTag(), LOG_NO_DEVICE);

    log.Reset();
    QCOMPARE(log.count(), 0);
    QCOMPARE(log.SelectedDeviceTag(), LOG_NO_DEVICE);
}

void TestLogListBox::writerSelectsEachNewLine() {
    LogListBox log;
    LogWriter writer(log);
    writer.SetLevel(1, true);
    writer.LogPrintf(1, "first\r\nsecond");
    QCOMPARE(log.count(), 2);
    QCOMPARE(log.currentRow(), 1);
    QCOMPARE(log.item(1)->text(), QStringLiteral("second"));
    QCOMPARE(writer.LogPrintf(0, "hidden"), 0);
    QCOMPARE(log.count(), 2);
    writer.LogDevice(1, 7, "ZAQENET   \t\tZQ1");
    QCOMPARE(log.currentRow(), 2);
    QCOMPARE(log.SelectedDeviceTag(), 7);
}

void TestLogListBox::tabsExpandToTheLogsStops_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QList<int>>("starts");
    // Stops of 1, 45, 90, 140, 205 and 230 dialog units: 2, 68, 135, 210, 308 and 345 pixels.
    QTest::newRow("device line") << "ZAQENET   \t\tZQ24000017\t00-50-C2-3A-7F-01\tBoiler"
                                 << QList<int>{0, 135, 210, 308};
    QTest::newRow("short fields take the next stop") << "a\tb\tc" << QList<int>{0, 68, 135};
    QTest::newRow("a field past a stop takes the one after")
        << "ZAQENET   \t\tWWWWWWWWWWWWWWW\tx" << QList<int>{0, 135, 308};
}

void TestLogListBox::tabsExpandToTheLogsStops() {
    QFETCH(QString, line);
    QFETCH(QList<int>, starts);
    LogLineDelegate delegate;
    QList<int> stops;
    for (int units : {1, 45, 90, 140, 205, 230}) stops << DialogUnits::X(units);
    delegate.SetTabStops(stops);
    QCOMPARE(delegate.FieldStarts(line, DialogUnits::Font()), starts);
}

void TestLogListBox::horizontalRangeCoversTheWidestDrawnLine() {
    LogListBox log;
    log.setFont(DialogUnits::Font());
    log.SetTabStops({1, 45, 90, 140, 205, 230});
    log.resize(200, 120);
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));

    log.AddString("short", LOG_NO_DEVICE);
    QTRY_COMPARE(log.horizontalScrollBar()->maximum(), 0);
    // Its tabs carry this line far beyond the width of its characters.
    log.AddString("a\t\t\t\t\tend of a wide line", LOG_NO_DEVICE);
    const int drawn = log.LineWidth(1);
    QVERIFY(drawn > 345);  // past the last stop
    QTRY_VERIFY(log.horizontalScrollBar()->maximum() > 0);
    QVERIFY(log.horizontalScrollBar()->maximum() + log.viewport()->width() >= drawn);

    log.Reset();
    log.AddString("short again", LOG_NO_DEVICE);
    QTRY_COMPARE(log.horizontalScrollBar()->maximum(), 0);
}

QTEST_MAIN(TestLogListBox)
#include "LogListBoxTest.moc"
