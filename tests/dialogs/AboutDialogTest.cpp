// SPDX-License-Identifier: MIT
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "dialogs/AboutDialog.h"
#include "support/TextFit.h"

using namespace quorvane;

// Qt Test runs each private slot as a test and feeds closes() with the rows of closes_data(),
// matched by name. Every test builds its own dialog, so none depends on another's state.
class TestAboutDialog : public QObject {
    Q_OBJECT

private slots:
    void showsTheProgramAndItsNotice();
    void everyTextFitsItsRectangle();
    void closes_data();
    void closes();
};

void TestAboutDialog::showsTheProgramAndItsNotice() {
    AboutDialog box;
    QCOMPARE(box.windowTitle(), QStringLiteral("About ZAQ Ethernet Discovery Tool"));
    // A plain dialog: caption and frame, none of the skin.
    QVERIFY(!(box.windowFlags() & Qt::FramelessWindowHint));
    QCOMPARE(box.size(), QSize(380, 98));
    auto* product = box.findChild<QLabel*>("aboutProduct");
    // QVERIFY leaves the test when the label is not found, so the pointer is not null on the next
    // line.
    QVERIFY(product);
    QCOMPARE(product->text(), QStringLiteral("ZAQ Ethernet Interface Utility v1.0"));
    auto* notice = box.findChild<QLabel*>("aboutNotice");
    QVERIFY(notice);
    QCOMPARE(notice->text().count(u'\n'), 1);  // two lines
    auto* icon = box.findChild<QLabel*>("aboutIcon");
    QVERIFY(icon);
    QVERIFY(!icon->pixmap().isNull());
    auto* ok = box.findChild<QPushButton*>("aboutOk");
    QVERIFY(ok);
    QVERIFY(ok->isDefault());
}

void TestAboutDialog::everyTextFitsItsRectangle() {
    AboutDialog box;
    const QStringList misfits = testing::TextsThatDoNotFit(box);
    // The misfits are joined into the failure message, so one run names them all.
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join("\n")));
    // The legal notice keeps to its two lines.
    auto* notice = box.findChild<QLabel*>("aboutNotice");
    const QFontMetrics metrics(notice->font());
    const int flags = testing::LabelFlags(*notice);
    const QRect rect = notice->contentsRect();
    // Both texts are measured with the label's own flags and rectangle. Should a line of the
    // notice wrap, its height would be that of three lines, against two for "X\nX".
    QCOMPARE(metrics.boundingRect(rect, flags, notice->text()).height(),
             metrics.boundingRect(rect, flags, QStringLiteral("X\nX")).height());
}

void TestAboutDialog::closes_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    // Key 0 stands for a mouse click on OK instead of a key press.
    QTest::newRow("OK click") << 0 << int(QDialog::Accepted);
}

void TestAboutDialog::closes() {
    QFETCH(int, key);
    QFETCH(int, result);
    AboutDialog box;
    box.show();
    box.activateWindow();
    // Activation comes from the window system some time after show(), so input waits for it.
    QVERIFY(QTest::qWaitForWindowActive(&box));
    if (key == 0) {
        QTest::mouseClick(box.findChild<QPushButton*>("aboutOk"), Qt::LeftButton);
    } else {
        // The key goes to the dialog, not to the button: Return then works through the default
        // button, Escape through QDialog's own rejection.
        QTest::keyClick(&box, Qt::Key(key));
    }
    QVERIFY(!box.isVisible());
    QCOMPARE(box.result(), result);
}

QTEST_MAIN(TestAboutDialog)
#include "AboutDialogTest.moc"
