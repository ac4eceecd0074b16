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
    void terminationComesAfterTheLineIsListedAndSelected();
    void tabsExpandToTheLogsStops_data();
    void tabsExpandToTheLogsStops();
    void horizontalRangeCoversTheWidestDrawnLine();
};

void TestLogListBox::linesKeepTheirDeviceTags() {
    const std::optional<int> none;
    LogListBox log;
    QCOMPARE(log.AddLine(LogLevel::Shown, "socket() error = x", none), 0);
    QCOMPARE(log.AddLine(LogLevel::Shown, "ZAQENET   \t\tA", 0), 1);
    QCOMPARE(log.AddLine(LogLevel::Shown, "ZAQENET   \t\tB", 1), 2);
    QCOMPARE(log.DeviceTagAt(0), none);
    QCOMPARE(log.DeviceTagAt(1), std::optional<int>(0));
    QCOMPARE(log.DeviceTagAt(2), std::optional<int>(1));
    QCOMPARE(log.DeviceTagAt(3), none);
    QCOMPARE(log.DeviceTagAt(-1), none);
    QVERIFY2(log.selectedItems().isEmpty(), "auto-select is off at first");

    log.setCurrentRow(2);
    QCOMPARE(log.SelectedDeviceTag(), std::optional<int>(1));
    log.setCurrentRow(0);
    QCOMPARE(log.SelectedDeviceTag(), none);
    log.clearSelection();
    QCOMPARE(log.SelectedDeviceTag(), none);

    log.Reset();
    QCOMPARE(log.count(), 0);
    QCOMPARE(log.SelectedDeviceTag(), none);
}

void TestLogListBox::writerSelectsEachNewLine() {
    LogListBox log;
    QVERIFY(!log.AutoSelect());
    LogWriter writer(log);
    writer.SetLevel(LogLevel::Shown);
    writer.LogPrintf(LogLevel::Shown, "unselected");
    QVERIFY(log.selectedItems().isEmpty());

    log.SetAutoSelect(true);
    writer.LogPrintf(LogLevel::Shown, "first\r\nsecond");
    QCOMPARE(log.count(), 3);
    QCOMPARE(log.currentRow(), 2);
    QCOMPARE(log.item(2)->text(), QStringLiteral("second"));
    QCOMPARE(writer.LogPrintf(LogLevel::Note, "hidden"), 0);
    QCOMPARE(log.count(), 3);
    writer.Log(LogLevel::Shown, "ZAQENET   \t\tZQ1", 7);
    QCOMPARE(log.currentRow(), 3);
    QCOMPARE(log.SelectedDeviceTag(), std::optional<int>(7));
}

void TestLogListBox::terminationComesAfterTheLineIsListedAndSelected() {
    LogListBox log;
    log.SetAutoSelect(true);
    QStringList seen;
    LogWriter writer(log, [&](int exitCode) {
        const QListWidgetItem* current = log.currentItem();
        seen << QString::number(exitCode) << (current ? current->text() : QString("none"));
    });
    writer.LogPrintf(LogLevel::Shown, "before");
    writer.LogPrintf(LogLevel::Terminate, "fatal %d", 7);
    QCOMPARE(seen, (QStringList{"-1", "fatal 7"}));
    QCOMPARE(log.count(), 2);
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

    log.AddLine(LogLevel::Shown, "short", std::nullopt);
    QTRY_COMPARE(log.horizontalScrollBar()->maximum(), 0);
    // Its tabs carry this line far beyond the width of its characters.
    log.AddLine(LogLevel::Shown, "a\t\t\t\t\tend of a wide line", std::nullopt);
    const int drawn = log.LineWidth(1);
    QVERIFY(drawn > 345);  // past the last stop
    QTRY_VERIFY(log.horizontalScrollBar()->maximum() > 0);
    QVERIFY(log.horizontalScrollBar()->maximum() + log.viewport()->width() >= drawn);

    log.Reset();
    log.AddLine(LogLevel::Shown, "short again", std::nullopt);
    QTRY_COMPARE(log.horizontalScrollBar()->maximum(), 0);
}

QTEST_MAIN(TestLogListBox)
#include "LogListBoxTest.moc"
