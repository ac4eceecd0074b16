// SPDX-License-Identifier: MIT
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QtTest>
#include <memory>

#include "MainWindowRig.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/ConfigureDialog.h"
#include "dialogs/InformationDialog.h"
#include "dialogs/IpAddressEdit.h"
#include "dialogs/SelectedBoard.h"

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// Checks through Qt's accessibility interfaces what a screen reader is told about the main window
// and three dialogs. Each test makes its own Subject, which builds one window by name, and then
// reads that window. One test walks the whole tree for nameless controls, one compares names and
// label relations with a table, and one reads the lines of the board list. The main window has to
// finish a scan first, so that its list has lines to read.
const MacAddress MAC_A{0x00, 0x50, 0xC2, 0x3A, 0x7F, 0x01};
const MacAddress MAC_B{0x00, 0x50, 0xC2, 0x3A, 0x7F, 0x02};

// Roles of the controls a user acts on.
bool Interactive(const QAccessibleInterface& node) {
    switch (node.role()) {
        case QAccessible::PushButton:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ComboBox:
        case QAccessible::EditableText:
        case QAccessible::List:
        case QAccessible::ListItem:
        case QAccessible::Cell:
        case QAccessible::SpinBox:
        case QAccessible::ScrollBar:
        case QAccessible::Slider:
            return true;
        default:
            // Roles outside the list still count when the node can take the focus, so a control
            // with an unusual role does not escape the name check.
            return node.state().focusable;
    }
}

// Walks the tree under node: what a screen reader cannot name (each entry says where), and every
// object the walk met.
void Walk(QAccessibleInterface* node, const QString& path, QStringList& unnamed,
          QSet<const QObject*>& met) {
    // Covers a missing interface for the root as well as an index for which child() gives none.
    if (node == nullptr) return;
    // The path grows by the role in hexadecimal and the object name, if there is one, so that a
    // failure tells where the control is: a push button called btnOk adds /2b:btnOk.
    QString here = path + "/" + QString::number(int(node->role()), 16);
    // A node without a QObject of its own, such as a list item, extends the path by its role alone
    // and is not recorded in met.
    if (const QObject* object = node->object()) {
        met.insert(object);
        if (!object->objectName().isEmpty()) here += ":" + object->objectName();
    }
    // A name made up of blanks counts as no name.
    if (Interactive(*node) && node->text(QAccessible::Name).trimmed().isEmpty()) unnamed << here;
    for (int i = 0; i < node->childCount(); ++i) Walk(node->child(i), here, unnamed, met);
}

// Gives a marker text instead of an empty one when there is no interface, so that a failed
// comparison tells this case from a control with an empty name.
QString NameOf(QObject* object) {
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(object);
    return node != nullptr ? node->text(QAccessible::Name) : QStringLiteral("(no interface)");
}

// The window under test, shown; the main window after a scan that found a board of each type
// and an error line.
struct Subject {
    // Set for the main window alone; Window() uses it to tell which of the two holders is filled.
    std::unique_ptr<MainWindowRig> rig;
    // ConfigureDialog is built on this object. Members are destroyed in reverse order, so standing
    // before dialog keeps it alive until the dialog is gone.
    RecordingNotice notice;
    std::unique_ptr<QWidget> dialog;

    // False means that the window did not come up or, for main, that the scan did not end; callers
    // check this before they use Window(). A name other than main, information or configure gives
    // the about dialog.
    bool Make(const QString& which) {
        if (which == "main") {
            rig = std::make_unique<MainWindowRig>();
            // The second board has type 9, which the list shows as Unknown; boardLinesReadInWords
            // relies on that and on the order of the two boards.
            rig->FindBoards({Board{.mac = MAC_A, .serialNumber = "ZQ00000001", .deviceName = "One"},
                             Board{.mac = MAC_B,
                                   .serialNumber = "ZQ00000002",
                                   .deviceType = 9,
                                   .deviceName = "Two"}},
                            true);
            if (!rig->Start()) return false;
            rig->window->OnScan();
            return rig->ScanEnds();
        }
        SelectedBoard device;
        device.FillFrom(Board{}.Record());
        if (which == "information") {
            auto information = std::make_unique<InformationDialog>();
            information->InitDialog(device);
            dialog = std::move(information);
        } else if (which == "configure") {
            auto configure = std::make_unique<ConfigureDialog>(notice);
            configure->InitDialog(device);
            dialog = std::move(configure);
        } else {
            dialog = std::make_unique<AboutDialog>();
        }
        dialog->show();
        return QTest::qWaitForWindowExposed(dialog.get());
    }
    QWidget* Window() const { return rig ? rig->window.get() : dialog.get(); }
};

}  // namespace

// Qt Test runs each private slot as a test, calls initTestCase once before them, and takes the
// rows of a test from the slot of the same name ending in _data.
class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setApplicationName("Quorvane"); }
    void noUnnamedControl_data();
    void noUnnamedControl();
    void namesFollowLabels_data();
    void namesFollowLabels();
    void boardLinesReadInWords();
};

void TestAccessibility::noUnnamedControl_data() {
    QTest::addColumn<QString>("which");
    for (const char* which : {"main", "information", "configure", "about"}) {
        QTest::newRow(which) << which;
    }
}

// The two checks need each other. The first sees only what is in the accessibility tree, so a
// control absent from the tree would pass it unnoticed; the second compares the tree with the
// widgets themselves.
void TestAccessibility::noUnnamedControl() {
    QFETCH(QString, which);
    Subject subject;
    QVERIFY(subject.Make(which));
    QStringList unnamed;
    QSet<const QObject*> met;
    Walk(QAccessible::queryAccessibleInterface(subject.Window()), which, unnamed, met);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join("\n")));
    // The walk reached every control of the window that can take the focus.
    QStringList missed;
    for (const QWidget* w : subject.Window()->findChildren<QWidget*>()) {
        // findChildren also returns widgets that are windows of their own, such as a popup; they
        // are not part of the window under test.
        if (w->focusPolicy() == Qt::NoFocus || w->window() != subject.Window()) continue;
        if (!met.contains(w)) missed << w->objectName() + " " + w->metaObject()->className();
    }
    QVERIFY2(missed.isEmpty(), qPrintable(missed.join("\n")));
    // At least three objects must have been met, so a walk that ended at the root cannot pass for
    // a window without focusable controls.
    QVERIFY(met.size() > 2);
}

void TestAccessibility::namesFollowLabels_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");  // the label it relates to; empty for a captioned control
    const struct {
        const char* which;
        const char* control;
        const char* name;
        const char* label;
    } rows[] = {
        {"main", "ctlLog", "Boards found", ""},
        {"main", "btnScan", "Scan", ""},
        {"main", "btnInformation", "Information", ""},
        {"main", "btnConfigure", "Configure", ""},
        {"main", "btnExit", "Exit", ""},
        {"configure", "ctlSerialNumber", "Serial Number", "Serial Number:"},
        {"configure", "ctlMac", "MAC Address", "MAC Address:"},
        {"configure", "ctlIpAddress", "Static IP Address", "Static IP Address:"},
        {"configure", "ctlSubnetMask", "Subnet Mask", "Subnet Mask:"},
        {"configure", "ctlGateway", "Default Gateway", "Default Gateway:"},
        {"configure", "ctlDeviceName", "Device Name", "Device Name:"},
        {"configure", "ctlTcpPort", "TCP Port", "TCP Port:"},
        // On this platform Qt names a combo box by its value; its label comes by the relation.
        {"configure", "ctlBaud", "9600", "Baud Rate"},
        {"configure", "ctlDhcp", "DHCP", ""},
        {"configure", "btnCancel", "Cancel", ""},
        {"configure", "btnOk", "OK", ""},
        {"information", "ctlIpAddress", "Active IP Address", "Active IP Address:"},
        {"information", "ctlGateway", "Default Gateway", "Default Gateway:"},
        {"information", "ctlSubnetMask", "Subnet Mask", "Subnet Mask:"},
        {"information", "ctlMac", "MAC Address", "MAC Address:"},
        {"information", "ctlDeviceName", "Device Name", "Device Name:"},
        {"information", "ctlTcpPort", "TCP Port", "TCP Port:"},
        {"information", "ctlBaud", "Baud Rate", "Baud Rate:"},
        {"information", "ctlSerialNumber", "Interface Serial Number", "Interface Serial Number:"},
        {"information", "ctlDhcp", "DHCP Status", "DHCP Status:"},
        {"information", "ctlFirmware", "Firmware Version and Date", "Firmware Version and Date:"},
        {"information", "ctlDsw1", "DSW1", "DSW1:"},
        {"information", "ctlDsw2", "DSW2", "DSW2:"},
        {"information", "ctlDsw3", "DSW3", "DSW3:"},
        {"information", "ctlDsw4", "DSW4", "DSW4:"},
        {"information", "btnOk", "OK", ""},
        {"about", "aboutOk", "OK", ""},
    };
    for (const auto& r : rows) {
        // The title joins window and control, as in "configure ctlMac", because the same control
        // name occurs in more than one window.
        QTest::addRow("%s %s", r.which, r.control) << r.which << r.control << r.name << r.label;
    }
}

// Looks the control up by its object name, then compares its own name and the labels related to it
// separately, since either can be wrong while the other is right.
void TestAccessibility::namesFollowLabels() {
    QFETCH(QString, which);
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, label);
    Subject subject;
    QVERIFY(subject.Make(which));
    QWidget* widget = subject.Window()->findChild<QWidget*>(control);
    QVERIFY(widget);
    QCOMPARE(NameOf(widget), name);

    QStringList labels;
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
    for (const auto& [related, relation] : node->relations(QAccessible::Label)) {
        labels << related->text(QAccessible::Name);
    }
    // The whole list is compared: a control with an empty label column must have no label
    // relation, and the others exactly one. The label keeps its full text, so "TCP Port:" belongs
    // to the control named "TCP Port".
    QCOMPARE(labels, label.isEmpty() ? QStringList() : QStringList{label});

    // Each field of an address entry says which entry and which part it is.
    if (auto* address = qobject_cast<IpAddressEdit*>(widget)) {
        for (int i = 0; i < IpAddressEdit::FIELDS; ++i) {
            // Fields are counted from 0 but announced from 1: field 0 of ctlGateway reads "Default
            // Gateway, part 1 of 4".
            QCOMPARE(NameOf(address->Field(i)), QString("%1, part %2 of 4").arg(name).arg(i + 1));
        }
    }
}

void TestAccessibility::boardLinesReadInWords() {
    Subject subject;
    QVERIFY(subject.Make("main"));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(subject.rig->Log());
    QVERIFY(list);
    QStringList read;
    for (int i = 0; i < list->childCount(); ++i) read << list->child(i)->text(QAccessible::Name);
    // Comparing the whole list also fixes the number of lines and their order, with the error line
    // after both boards. The description checks below depend on these positions.
    QCOMPARE(read, (QStringList{
                       "ZAQENET, serial number ZQ00000001, MAC 00-50-C2-3A-7F-01, name One",
                       "Unknown, serial number ZQ00000002, MAC 00-50-C2-3A-7F-02, name Two",
                       "recvfrom(-1) error = Input/output error",
                   }));
    // What the line cannot hold is its description: the two boards share one address.
    for (int i = 0; i < 2; ++i) {
        QVERIFY2(list->child(i)->text(QAccessible::Description).contains("192.168.0.10"),
                 qPrintable(list->child(i)->text(QAccessible::Description)));
    }
    // The error line belongs to no board, so it must not carry a description.
    QCOMPARE(list->child(2)->text(QAccessible::Description), QString());
}

// Supplies a main that creates the QApplication, which must exist before any widget is built.
QTEST_MAIN(TestAccessibility)
#include "AccessibilityTest.moc"
