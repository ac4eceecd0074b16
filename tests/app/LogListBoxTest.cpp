// SPDX-License-Identifier: MIT
#include <QScrollBar>
#include <QtTest>

#include "app/LogLineDelegate.h"
#include "app/LogListBox.h"
#include "core/log/LogWriter.h"
#include "dialogs/DialogUnits.h"

using namespace quorvane;

class TestLogListBox : public QObject {
    Q_OBJECT

private slots:
    void linesKeepTheirBoardTags();
    void writerSelectsEachNewLine();
    void terminationComesAfterTheLineIsListedAndSelected();
    void tabsExpandToTheLogsStops_data();
    void tabsExpandToTheLogsStops();
    void horizontalRangeCoversTheWidestDrawnLine();
    void lineJudgedToFitNeverDrawsWider_data();
    void lineJudgedToFitNeverDrawsWider();
    void quickWidthIsTheDrawnWidth_data();
    void quickWidthIsTheDrawnWidth();
    void rangeIsTheWidestDrawnLine_data();
    void rangeIsTheWidestDrawnLine();
    void batchIsOneInsertionWithTheLastSelected();
    void batchesOfOneTurnAreLaidOutOnce();
    void warningMarkIsDrawnInTheEmptyField();
};

void TestLogListBox::linesKeepTheirBoardTags() {
    const std::optional<int> none;
    LogListBox log;
    QCOMPARE(log.AddLine(LogLevel::Shown, "socket() error = x", none), 0);
    QCOMPARE(log.AddLine(LogLevel::Shown, "ZAQENET   \t\tA", 0), 1);
    QCOMPARE(log.AddLine(LogLevel::Shown, "ZAQENET   \t\tB", 1), 2);
    QCOMPARE(log.BoardTagAt(0), none);
    QCOMPARE(log.BoardTagAt(1), std::optional<int>(0));
    QCOMPARE(log.BoardTagAt(2), std::optional<int>(1));
    QCOMPARE(log.BoardTagAt(3), none);
    QCOMPARE(log.BoardTagAt(-1), none);
    QVERIFY2(log.selectionModel()->selectedIndexes().isEmpty(), "auto-select is off at first");

    log.SetCurrentRow(2);
    QCOMPARE(log.SelectedBoardTag(), std::optional<int>(1));
    log.SetCurrentRow(0);
    QCOMPARE(log.SelectedBoardTag(), none);
    log.clearSelection();
    QCOMPARE(log.SelectedBoardTag(), none);

    log.Reset();
    QCOMPARE(log.Count(), 0);
    QCOMPARE(log.SelectedBoardTag(), none);
}

void TestLogListBox::writerSelectsEachNewLine() {
    LogListBox log;
    QVERIFY(!log.AutoSelect());
    LogWriter writer(log);
    writer.SetLevel(LogLevel::Shown);
    writer.LogPrintf(LogLevel::Shown, "unselected");
    QVERIFY(log.selectionModel()->selectedIndexes().isEmpty());

    log.SetAutoSelect(true);
    writer.LogPrintf(LogLevel::Shown, "first\r\nsecond");
    QCOMPARE(log.Count(), 3);
    QCOMPARE(log.CurrentRow(), 2);
    QCOMPARE(log.LineText(2), QStringLiteral("second"));
    QCOMPARE(writer.LogPrintf(LogLevel::Note, "hidden"), 0);
    QCOMPARE(log.Count(), 3);
    writer.Log(LogLevel::Shown, "ZAQENET   \t\tZQ1", 7);
    QCOMPARE(log.CurrentRow(), 3);
    QCOMPARE(log.SelectedBoardTag(), std::optional<int>(7));
}

void TestLogListBox::terminationComesAfterTheLineIsListedAndSelected() {
    LogListBox log;
    log.SetAutoSelect(true);
    QStringList seen;
    LogWriter writer(log, [&](int exitCode) {
        const int current = log.CurrentRow();
        seen << QString::number(exitCode)
             << (current >= 0 ? log.LineText(current) : QString("none"));
    });
    writer.LogPrintf(LogLevel::Shown, "before");
    writer.LogPrintf(LogLevel::Terminate, "fatal %d", 7);
    QCOMPARE(seen, (QStringList{"-1", "fatal 7"}));
    QCOMPARE(log.Count(), 2);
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

    // Emptied, the list keeps its range until the next line, which sets it however narrow.
    const int range = log.horizontalScrollBar()->maximum();
    log.Reset();
    QCOMPARE(log.Count(), 0);
    QTest::qWait(50);  // the view's delayed layout
    QCOMPARE(log.horizontalScrollBar()->maximum(), range);
    log.AddLine(LogLevel::Shown, "short again", std::nullopt);
    QTRY_COMPARE(log.horizontalScrollBar()->maximum(), 0);
}

void TestLogListBox::lineJudgedToFitNeverDrawsWider_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("judged");  // whether the quick judgement can decide it
    QTest::newRow("device line") << "ZAQENET   \t\tZQ24000017\t00-50-C2-3A-7F-01\tBoiler" << true;
    QTest::newRow("no tabs") << "sendto() error = Network is unreachable" << true;
    QTest::newRow("a field past a stop") << "ZAQENET   \t\tWWWWWWWWWWWWWWW\tx" << true;
    QTest::newRow("past the last stop") << "a\t\t\t\t\t\t\tb" << false;
    QTest::newRow("beyond Latin-1") << QStringLiteral("ZAQENET   \t\tZQ1\tMAC\t\u20ac") << false;
}

// The list widens its range only for lines judged not to fit: a wrong judgement would cut off
// the widest line.
void TestLogListBox::lineJudgedToFitNeverDrawsWider() {
    QFETCH(QString, line);
    QFETCH(bool, judged);
    LogLineDelegate delegate;
    QList<int> stops;
    for (int units : {1, 45, 90, 140, 205, 230}) stops << DialogUnits::X(units);
    delegate.SetTabStops(stops);
    const QFont font = DialogUnits::Font();
    const int width = delegate.LineWidth(line, font);
    QVERIFY(!delegate.SurelyFits(line, font, width - 1));
    QCOMPARE(delegate.SurelyFits(line, font, width + 2), judged);
}

void TestLogListBox::quickWidthIsTheDrawnWidth_data() {
    QTest::addColumn<QString>("line");
    QTest::newRow("device line") << "ZAQENET   \t\tZQ24000017\t00-50-C2-3A-7F-01\tBoiler";
    // The last glyph reaches past its advance; a ligature has its own.
    QTest::newRow("overhang at the end") << "ZAQENET   \t\tZQ1\t00-50-C2-3A-7F-01\tChief of staff";
    QTest::newRow("kerned pairs") << "ZAQENET   \t\tAVAVAV\t00-50-C2-3A-7F-01\tWAVY AVATAR To";
    QTest::newRow("leading space") << "ZAQENET   \t\tZQ1\t00-50-C2-3A-7F-01\t  Pump";
    QTest::newRow("Latin-1 letters")
        << QStringLiteral("ZAQENET   \t\tZQ1\tMAC\tK\u00fchlraum S\u00fcd");
    QTest::newRow("no tabs") << "sendto() error = Network is unreachable";
    QTest::newRow("trailing spaces") << "ZAQENET   \t\tZQ1\t00-50-C2-3A-7F-01\tBoiler   ";
    QTest::newRow("empty last field") << "ZAQENET   \t\tZQ1\t00-50-C2-3A-7F-01\t";
    QTest::newRow("white last field") << "ZAQENET   \t\tZQ1\t00-50-C2-3A-7F-01\t  ";
    QTest::newRow("past the last stop") << "a\t\t\t\t\t\t\tb";
    QTest::newRow("beyond Latin-1") << QStringLiteral("ZAQENET   \t\tZQ1\tMAC\t\u20ac");
}

// The list lays a line out whole only when its quick width is wider than the widest so far:
// a quick width one pixel short would leave a wider line cut off.
void TestLogListBox::quickWidthIsTheDrawnWidth() {
    QFETCH(QString, line);
    LogLineDelegate delegate;
    QList<int> stops;
    for (int units : {1, 45, 90, 140, 205, 230}) stops << DialogUnits::X(units);
    delegate.SetTabStops(stops);
    // Another font in between: the advances judged with are the current font's.
    QFont large = DialogUnits::Font();
    large.setPixelSize(large.pixelSize() * 3 / 2);
    for (const QFont& font : {DialogUnits::Font(), large, DialogUnits::Font()}) {
        QCOMPARE(delegate.QuickLineWidth(line, font), delegate.LineWidth(line, font));
    }
}

void TestLogListBox::rangeIsTheWidestDrawnLine_data() {
    QTest::addColumn<int>("pixels");  // the list's font size
    QTest::addColumn<QStringList>("lines");
    const QString device = "ZAQENET   \t\tZQ24000017\t00-50-C2-3A-7F-01\tBoiler %1";
    QStringList same;
    for (int i = 10; i < 40; ++i) same << device.arg(i);
    QTest::newRow("lines as wide as the widest") << DialogUnits::FONT_PIXELS << same;
    QTest::newRow("a wider one last")
        << DialogUnits::FONT_PIXELS << (same << device.arg("and more"));
    // Its first field, judged by the characters' advances, ends past the second stop; kerned,
    // it ends before it.
    QTest::newRow("kerned back across a stop")
        << 11 << QStringList{QStringLiteral("\u00c5.f,VTTwVTA\t")};
}

void TestLogListBox::rangeIsTheWidestDrawnLine() {
    QFETCH(int, pixels);
    QFETCH(QStringList, lines);
    LogListBox log;
    QFont font = DialogUnits::Font();
    font.setPixelSize(pixels);
    log.setFont(font);
    log.SetTabStops({1, 45, 90, 140, 205, 230});
    std::vector<LogLine> batch;
    for (const QString& line : lines) batch.push_back({line, std::nullopt});
    log.AddLines(std::move(batch));
    int widest = 0;
    for (int row = 0; row < log.Count(); ++row) widest = std::max(widest, log.LineWidth(row));
    QCOMPARE(log.MaxExtent(), widest);
}

void TestLogListBox::batchIsOneInsertionWithTheLastSelected() {
    LogListBox log;
    log.setFont(DialogUnits::Font());
    log.SetTabStops({1, 45, 90, 140, 205, 230});
    log.SetAutoSelect(true);
    log.AddLine(LogLevel::Shown, "before", std::nullopt);
    QSignalSpy inserted(log.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy selected(&log, &LogListBox::SelectionChanged);
    std::vector<LogLine> batch;
    for (int i = 0; i < 500; ++i) batch.push_back({QStringLiteral("line %1").arg(i), i});
    batch.push_back({QStringLiteral("a\t\t\t\t\tthe widest"), std::nullopt});
    QCOMPARE(log.AddLines(std::move(batch)), 1);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(log.Count(), 502);
    QCOMPARE(log.CurrentRow(), 501);
    QCOMPARE(log.LineText(500), QStringLiteral("line 499"));
    QCOMPARE(log.BoardTagAt(500), std::optional<int>(499));
    QCOMPARE(log.MaxExtent(), log.LineWidth(501));
}

// Regression: each batch's selection scrolled to its line at once, and each scroll laid the whole
// list out again, so that a scan of 65,536 lines spent most of its time laying out.
void TestLogListBox::batchesOfOneTurnAreLaidOutOnce() {
    struct CountingList : LogListBox {
        int layouts = 0;
        void doItemsLayout() override {
            ++layouts;
            LogListBox::doItemsLayout();
        }
    } log;
    log.resize(300, 120);
    log.SetAutoSelect(true);
    log.AddLine(LogLevel::Shown, "before", std::nullopt);
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    QSignalSpy selected(&log, &LogListBox::SelectionChanged);
    log.layouts = 0;
    for (int b = 0; b < 20; ++b) {
        std::vector<LogLine> batch;
        for (int i = 0; i < 100; ++i)
            batch.push_back({QStringLiteral("line %1").arg(b * 100 + i), i});
        log.AddLines(std::move(batch));
        QCOMPARE(log.CurrentRow(), log.Count() - 1);  // selected at once
    }
    QCOMPARE(selected.size(), 20);
    QCOMPARE(log.layouts, 0);
    QTest::qWait(50);  // the turn of the event loop, a paint included
    QVERIFY2(log.layouts >= 1 && log.layouts <= 2, qPrintable(QString::number(log.layouts)));
    // Scrolled to the last line, which is shown selected.
    QCOMPARE(log.verticalScrollBar()->value(), log.verticalScrollBar()->maximum());
    QVERIFY(log.viewport()->rect().intersects(log.LineRect(log.Count() - 1)));
    QVERIFY(log.selectionModel()->isRowSelected(log.Count() - 1, {}));
}

// A board with warnings is marked between its type label and its serial number, and the
// columns after the mark stay where they were.
void TestLogListBox::warningMarkIsDrawnInTheEmptyField() {
    LogListBox log;
    log.setFont(DialogUnits::Font());
    log.SetTabStops({1, 45, 90, 140, 205, 230});
    log.resize(500, 80);
    const QString line = "ZAQENET   \t\tZQ24000017\t00-50-C2-3A-7F-01\tBoiler";
    // The first line takes the focus frame; the two compared draw alike but for the mark.
    log.AddLines({{"first", std::nullopt}, {line, 0}, {line, 1}});
    log.Lines().SetBoardTexts([](int board, int role) {
        return role == LogLineModel::WARNING_MARK_ROLE && board == 1 ? QStringLiteral("!")
                                                                     : QString();
    });
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    const QImage shot = log.viewport()->grab().toImage();
    const QList<int> starts = log.FieldStarts(1);
    QCOMPARE(log.FieldStarts(2), starts);
    const auto fieldOf = [&](int row, int from, int to) {
        const QRect rect = log.LineRect(row);
        return shot.copy(QRect(from, rect.top(), to - from, rect.height()));
    };
    // Between the label's end and the serial number: blank on the plain line, ink on the marked.
    const int gapFrom = starts[0] + log.fontMetrics().horizontalAdvance("ZAQENET");
    QVERIFY(fieldOf(1, gapFrom, starts[1]) != fieldOf(2, gapFrom, starts[1]));
    QCOMPARE(fieldOf(1, 0, gapFrom), fieldOf(2, 0, gapFrom));
    QCOMPARE(fieldOf(1, starts[1], log.viewport()->width()),
             fieldOf(2, starts[1], log.viewport()->width()));
}

QTEST_MAIN(TestLogListBox)
#include "LogListBoxTest.moc"
