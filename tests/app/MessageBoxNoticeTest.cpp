// SPDX-License-Identifier: MIT
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "app/MessageBoxNotice.h"
#include "support/AnswerWhenShown.h"

using namespace quorvane;
using quorvane::testing::AnswerWhenShown;

// Checks the title, text, icon, button count, owner and modality of the boxes that
// MessageBoxNotice puts up. One data-driven test picks Warn, Tell or TellWithoutCaption by the
// row's kind. A responder prepared beforehand copies what the box shows into a local struct and
// clicks OK, and the comparisons run once the call has returned. The application name has to be
// set before the rows run, since two of them expect it as the title.
class TestMessageBoxNotice : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setApplicationName("Quorvane"); }
    void boxesAreTitledWithTheApplicationName_data();
    void boxesAreTitledWithTheApplicationName();
};

void TestMessageBoxNotice::boxesAreTitledWithTheApplicationName_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("title");
    QTest::newRow("warning") << "warn" << int(QMessageBox::Warning) << "Quorvane";
    QTest::newRow("plain") << "tell" << int(QMessageBox::NoIcon) << "Quorvane";
    // Blank, but not empty: the window system would put the application's name in its place.
    QTest::newRow("plain, no caption") << "untitled" << int(QMessageBox::NoIcon) << " ";
}

void TestMessageBoxNotice::boxesAreTitledWithTheApplicationName() {
    QFETCH(QString, kind);
    QFETCH(int, icon);
    QFETCH(QString, title);
    const bool warn = kind == "warn";
    QWidget owner;
    owner.show();
    struct Seen {
        QString title, text;
        // NoIcon is 0, so starting at -1 keeps a box that was never read from passing as a plain
        // one.
        int icon = -1;
        int buttons = 0;
        bool owned = false;
        bool modal = false;
    } seen;
    // Set up before the notice is called: the count is compared right after that call, so the
    // answer has to come while it is still running.
    const AnswerWhenShown<QMessageBox> user([&](QMessageBox& box) {
        seen = {box.windowTitle(),
                box.text(),
                int(box.icon()),
                int(box.buttons().size()),
                box.parentWidget() == &owner,
                QApplication::activeModalWidget() == &box};
        // Clicked last, because the click closes the box and it would then no longer be the active
        // modal widget.
        box.button(QMessageBox::Ok)->click();
    });
    MessageBoxNotice notice;
    if (warn) {
        notice.Warn(&owner, "Error obtaining network adapter information");
    } else if (kind == "tell") {
        notice.Tell(&owner, "No devices found");
    } else {
        notice.TellWithoutCaption(&owner, "No devices found");
    }
    QCOMPARE(user.Answered(), 1);
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.text, warn ? QStringLiteral("Error obtaining network adapter information")
                             : QStringLiteral("No devices found"));
    QCOMPARE(seen.icon, icon);
    QCOMPARE(seen.buttons, 1);
    QVERIFY(seen.owned);
    QVERIFY(seen.modal);
}

QTEST_MAIN(TestMessageBoxNotice)
#include "MessageBoxNoticeTest.moc"
