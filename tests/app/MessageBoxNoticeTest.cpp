// SPDX-License-Identifier: MIT
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "app/MessageBoxNotice.h"

using namespace quorvane;

class TestMessageBoxNotice : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setApplicationName("Quorvane"); }
    void boxesAreTitledWithTheApplicationName_data();
    void boxesAreTitledWithTheApplicationName();
};

void TestMessageBoxNotice::boxesAreTitledWithTheApplicationName_data() {
    QTest::addColumn<bool>("warn");
    QTest::addColumn<int>("icon");
    QTest::newRow("warning") << true << int(QMessageBox::Warning);
    QTest::newRow("plain") << false << int(QMessageBox::NoIcon);
}

void TestMessageBoxNotice::boxesAreTitledWithTheApplicationName() {
    QFETCH(bool, warn);
    QFETCH(int, icon);
    QWidget owner;
    owner.show();
    struct Seen {
        QString title, text;
        int icon = -1;
        int buttons = 0;
        bool owned = false;
    } seen;
    QTimer dismisser;
    connect(&dismisser, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        seen = {box->windowTitle(), box->text(), int(box->icon()), int(box->buttons().size()),
                box->parentWidget() == &owner};
        box->button(QMessageBox::Ok)->click();
    });
    dismisser.start(10);
    MessageBoxNotice notice;
    if (warn) {
        notice.Warn(&owner, "Error obtaining network adapter information");
    } else {
        notice.Tell(&owner, "No devices found");
    }
    dismisser.stop();
    QCOMPARE(seen.title, QStringLiteral("Quorvane"));
    QCOMPARE(seen.text, warn ? QStringLiteral("Error obtaining network adapter information")
                             : QStringLiteral("No devices found"));
    QCOMPARE(seen.icon, icon);
    QCOMPARE(seen.buttons, 1);
    QVERIFY(seen.owned);
}

QTEST_MAIN(TestMessageBoxNotice)
#include "MessageBoxNoticeTest.moc"
