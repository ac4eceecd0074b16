// SPDX-License-Identifier: MIT
// The file dialog of "Save list...", answered as a user would answer it when it shows.
#include <QComboBox>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QtTest>

#include "app/ListFile.h"
#include "support/AnswerWhenShown.h"

using namespace quorvane;
using quorvane::testing::AnswerWhenShown;

namespace {

// Picks a filter in the dialog's file-type box as a click on it would; QFileDialog's own
// selectNameFilter does not report the choice as the user's.
void ChooseFilter(QFileDialog& dialog, const QString& filter) {
    for (QComboBox* box : dialog.findChildren<QComboBox*>()) {
        const int index = box->findText(filter);
        if (index < 0) continue;
        box->setCurrentIndex(index);
        emit box->activated(index);
        emit box->textActivated(filter);
        return;
    }
    QFAIL(qPrintable("no file-type box offers " + filter));
}

}  // namespace

class TestListFile : public QObject {
    Q_OBJECT

private slots:
    void answeredDialog_data();
    void answeredDialog();
    void cancelledDialogChoosesNothing();
};

void TestListFile::answeredDialog_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("filterFirst");  // else the name is typed first
    QTest::newRow("csv filter, bare name")
        << "CSV files (*.csv)" << "boards" << "boards.csv" << int(ExportFormat::Csv) << true;
    QTest::newRow("json filter, bare name")
        << "JSON files (*.json)" << "boards" << "boards.json" << int(ExportFormat::Json) << true;
    QTest::newRow("an extension typed after the filter wins")
        << "JSON files (*.json)" << "list.csv" << "list.csv" << int(ExportFormat::Csv) << true;
    QTest::newRow("upper-case extension")
        << "CSV files (*.csv)" << "LIST.JSON" << "LIST.JSON" << int(ExportFormat::Json) << true;
    // The dialog gives a typed name the extension of a filter chosen afterwards.
    QTest::newRow("a filter chosen after the name wins")
        << "JSON files (*.json)" << "list.csv" << "list.json" << int(ExportFormat::Json) << false;
    QTest::newRow("json filter chosen after a bare name")
        << "JSON files (*.json)" << "boards" << "boards.json" << int(ExportFormat::Json) << false;
}

void TestListFile::answeredDialog() {
    QFETCH(QString, filter);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QFETCH(int, format);
    QFETCH(bool, filterFirst);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    QStringList offered;
    const AnswerWhenShown<QFileDialog> answer([&](QFileDialog& dialog) {
        offered = dialog.nameFilters();
        dialog.setDirectory(directory.path());
        if (filterFirst) ChooseFilter(dialog, filter);
        dialog.selectFile(typed);
        if (!filterFirst) ChooseFilter(dialog, filter);
        static_cast<QDialog&>(dialog).accept();  // QFileDialog::accept, as its Save button calls it
    });
    QWidget owner;
    const std::optional<ListFile> file = AskForListFile(&owner);
    QCOMPARE(answer.Answered(), 1);
    QCOMPARE(offered, (QStringList{"CSV files (*.csv)", "JSON files (*.json)"}));
    QVERIFY(file);
    QCOMPARE(QFileInfo(file->path).fileName(), saved);
    QCOMPARE(QFileInfo(file->path).absolutePath(), QFileInfo(directory.path()).absoluteFilePath());
    QCOMPARE(int(file->format), format);
}

void TestListFile::cancelledDialogChoosesNothing() {
    const AnswerWhenShown<QFileDialog> answer([](QFileDialog& dialog) { dialog.reject(); });
    QVERIFY(!AskForListFile(nullptr));
    QCOMPARE(answer.Answered(), 1);
}

QTEST_MAIN(TestListFile)
#include "ListFileTest.moc"
