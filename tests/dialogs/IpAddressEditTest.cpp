// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QtTest>

#include "dialogs/IpAddressEdit.h"

using namespace quorvane;

namespace {

// Checks the entry for an IPv4 address, which is made of four number fields. Some tests set and
// read it through SetText, SetAddress, Address and Text without a window; the others type or paste
// into a ShownEdit, whose Show must succeed first so that a field has the focus. FieldTexts gives
// the raw content of the fields, where a blank one stays an empty string, while Text reads a blank
// as 0. Tests compare whichever of the two shows the difference they are after.
QStringList FieldTexts(const IpAddressEdit& edit) {
    QStringList texts;
    for (int i = 0; i < IpAddressEdit::FIELDS; ++i) texts << edit.Field(i)->text();
    return texts;
}

// An edit in a shown window, so that focus moves as it would for the user.
struct ShownEdit {
    // Must stay above the entry, whose initialiser takes its address; members are built in the
    // order they are declared. As the parent, the window also deletes the entry.
    QWidget window;
    IpAddressEdit* edit = new IpAddressEdit(&window);

    // Returns a result instead of using QVERIFY, which leaves the function with a plain return and
    // so fits only void ones. Callers wrap the call in QVERIFY.
    bool Show() {
        edit->setGeometry(0, 0, 183, 23);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window)) return false;
        edit->Field(0)->setFocus();
        return edit->Field(0)->hasFocus();
    }
};

}  // namespace

class TestIpAddressEdit : public QObject {
    Q_OBJECT

private slots:
    void setTextTakesExactlyFourNumbers_data();
    void setTextTakesExactlyFourNumbers();
    void blankFieldsReadAsZero();
    void typing_data();
    void typing();
    void pasting_data();
    void pasting();
    void readOnlyRefusesTyping();
};

void TestIpAddressEdit::setTextTakesExactlyFourNumbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<quint32>("address");
    QTest::newRow("plain") << "192.168.0.10" << true << 0xC0A8000Au;
    QTest::newRow("zero") << "0.0.0.0" << true << 0u;
    QTest::newRow("all 255") << "255.255.255.255" << true << 0xFFFFFFFFu;
    // The classic inet_aton reading would take this as 10.0.0.1.
    QTest::newRow("shorthand 10.0.1") << "10.0.1" << false << 0u;
    QTest::newRow("one number") << "167772161" << false << 0u;
    QTest::newRow("256") << "1.2.3.256" << false << 0u;
    // Some parsers read a leading zero as octal, which would make 010 an 8; refusing it leaves one
    // reading.
    QTest::newRow("leading zero") << "010.0.0.1" << false << 0u;
    QTest::newRow("hex") << "0x0A.0.0.1" << false << 0u;
    QTest::newRow("five numbers") << "1.2.3.4.5" << false << 0u;
    QTest::newRow("trailing dot") << "1.2.3.4." << false << 0u;
    QTest::newRow("space") << " 1.2.3.4" << false << 0u;
    QTest::newRow("empty") << "" << false << 0u;
}

void TestIpAddressEdit::setTextTakesExactlyFourNumbers() {
    QFETCH(QString, text);
    QFETCH(bool, taken);
    QFETCH(quint32, address);
    IpAddressEdit edit;
    edit.SetAddress(0x01020304);
    QCOMPARE(edit.SetText(text), taken);
    // A refused text leaves the numbers the user saw before.
    QCOMPARE(edit.Address(), taken ? address : 0x01020304u);
    QCOMPARE(edit.Text(), taken ? text : QStringLiteral("1.2.3.4"));
}

void TestIpAddressEdit::blankFieldsReadAsZero() {
    IpAddressEdit edit;
    QVERIFY(edit.IsBlank());
    QCOMPARE(edit.Address(), 0u);
    QCOMPARE(edit.Text(), QStringLiteral("0.0.0.0"));
    edit.SetText("10.20.30.40");
    edit.Field(2)->clear();
    QVERIFY(!edit.IsBlank());
    QCOMPARE(edit.Text(), QStringLiteral("10.20.0.40"));
    // The blank field says what it counts as.
    QCOMPARE(edit.Field(2)->placeholderText(), QStringLiteral("0"));
}

void TestIpAddressEdit::typing_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("fields");
    // The third digit of 192 already moves on, so the dot after it lands on an empty field and
    // does nothing. After the single 1 it is the dot that moves.
    QTest::newRow("dots move on") << "192.168.1.50" << QStringList{"192", "168", "1", "50"};
    QTest::newRow("full fields move on") << "2552552550" << QStringList{"255", "255", "255", "0"};
    QTest::newRow("shorthand stays short") << "10.0.1" << QStringList{"10", "0", "1", ""};
    // After 25, a 6 would make 256 and a 9 would make 259, so both are dropped and the caret stays
    // in the first field.
    QTest::newRow("over 255 refused") << "2569" << QStringList{"25", "", "", ""};
    // After 0 the 1 is refused, the dot moves on and 7 goes into the second field.
    QTest::newRow("leading zero refused") << "01.7" << QStringList{"0", "7", "", ""};
    QTest::newRow("letters refused") << "1a2.b3" << QStringList{"12", "3", "", ""};
    QTest::newRow("dot on empty field stays") << "..5" << QStringList{"5", "", "", ""};
    QTest::newRow("space moves on") << "7 8" << QStringList{"7", "8", "", ""};
}

void TestIpAddressEdit::typing() {
    QFETCH(QString, keys);
    QFETCH(QStringList, fields);
    ShownEdit shown;
    QVERIFY(shown.Show());
    // Looks up the focus for each character; sent to one widget in a single call, the whole text
    // would go to the first field.
    for (const QChar c : keys) QTest::keyClicks(QApplication::focusWidget(), QString(c));
    QCOMPARE(FieldTexts(*shown.edit), fields);
}

void TestIpAddressEdit::pasting_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("shown");
    QTest::newRow("whole address") << "10.1.2.3"
                                   << "10.1.2.3";
    // Pasting drops the white space around an address, although SetText refuses it.
    QTest::newRow("with spaces around") << " 172.16.0.9\n"
                                        << "172.16.0.9";
    QTest::newRow("shorthand refused") << "10.0.1"
                                       << "1.2.3.4";
    QTest::newRow("out of range refused") << "10.0.0.300"
                                          << "1.2.3.4";
}

void TestIpAddressEdit::pasting() {
    QFETCH(QString, clipboard);
    QFETCH(QString, shown);
    ShownEdit window;
    QVERIFY(window.Show());
    window.edit->SetText("1.2.3.4");
    QApplication::clipboard()->setText(clipboard);
    // Pasted into the second field on purpose: the address must still fill the entry from its
    // first number on. The test overwrites the clipboard's content.
    window.edit->Field(1)->setFocus();
    QTest::keySequence(window.edit->Field(1), QKeySequence::Paste);
    QCOMPARE(window.edit->Text(), shown);
}

void TestIpAddressEdit::readOnlyRefusesTyping() {
    ShownEdit window;
    QVERIFY(window.Show());
    window.edit->SetText("1.2.3.4");
    window.edit->SetReadOnly(true);
    QVERIFY(window.edit->IsReadOnly());
    window.edit->Field(0)->setFocus();
    // Sent directly to the field, so the refusal does not depend on where a read-only entry puts
    // the focus.
    QTest::keyClicks(window.edit->Field(0), "9");
    QTest::keyClick(window.edit->Field(0), Qt::Key_Backspace);
    QCOMPARE(window.edit->Text(), QStringLiteral("1.2.3.4"));
    // Its text stands on whatever lies behind it.
    QCOMPARE(window.edit->Field(0)->palette().color(QPalette::Base).alpha(), 0);
    QCOMPARE(window.edit->palette().color(QPalette::Base).alpha(), 0);
    // Turning read-only off must bring the opaque background back, alpha 255.
    window.edit->SetReadOnly(false);
    QCOMPARE(window.edit->Field(0)->palette().color(QPalette::Base).alpha(), 255);
}

QTEST_MAIN(TestIpAddressEdit)
#include "IpAddressEditTest.moc"
