// SPDX-License-Identifier: MIT
#include "CConfigureDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include "CAppResources.h"
#include "CDialogControls.h"
#include "CDialogNotice.h"
#include "CDialogUnits.h"
#include "CIpAddressEdit.h"
#include "CSelectedDevice.h"
#include "TextField.h"

namespace quorvane {

namespace {

// Runs a form that edits one board's settings. The constructor builds the controls, InitDialog
// fills them from a CSelectedDevice, and accept turns the entries into a ConfigSettings. Port and
// name are checked on the way; a failed check shows a notice, returns the user to the entry and
// leaves the dialog open. The result is stored only after both checks pass, so it is to be read
// after an accepted run.
CIpAddressEdit* AddressEntry(QWidget* parent, const char* name, int id, int x, int y) {
    auto* edit = new CIpAddressEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setProperty("controlId", id);
    edit->setGeometry(CDialogUnits::Rect(x, y, 122, 14));
    return edit;
}

}  // namespace

// The controls exist once this returns, but they hold no board's values until InitDialog has run.
CConfigureDlg::CConfigureDlg(CDialogNotice& notice, QWidget* parent)
    : CSkinDialog(parent), m_notice(notice) {
    setObjectName("configureDlg");
    resize(CDialogUnits::Size(232, 194));
    CreateControls();
    SetEasyMove(true);
    SetBitmap(IDB_CONFIGURE_BACKGROUND);
    SetStyle(SKINSTYLE_RESIZE);
    SetTransparentColor(SKIN_TRANSPARENT_KEY, true);
}

// Creates each control as a child of the dialog, which therefore deletes it. Qt's default tab
// order follows the order of creation, so moving a block here also changes how Tab walks the form.
void CConfigureDlg::CreateControls() {
    using C = CDialogControls;
    // Template 147, in tab order.
    C::Label(this, "lblSerialNumber", "Serial Number:", 6, 7, 47, 8);
    m_ctlSerialNumber = C::ShownField(this, "ctlSerialNumber", 1032, 6, 17, 122, 14);
    C::Label(this, "lblMac", "MAC Address:", 6, 33, 46, 8);
    m_ctlMac = C::ShownField(this, "ctlMac", 1019, 6, 43, 122, 14);
    C::Label(this, "lblIpAddress", "Static IP Address:", 6, 59, 57, 8);
    m_ctlIpAddress = AddressEntry(this, "ctlIpAddress", 1010, 6, 69);

    m_ctlDhcp = new QCheckBox(QStringLiteral("DHCP"), this);
    m_ctlDhcp->setObjectName("ctlDhcp");
    m_ctlDhcp->setProperty("controlId", 1008);
    m_ctlDhcp->setGeometry(CDialogUnits::Rect(132, 71, 36, 10));

    C::Label(this, "lblSubnetMask", "Subnet Mask:", 6, 85, 45, 8);
    m_ctlSubnetMask = AddressEntry(this, "ctlSubnetMask", 1006, 6, 95);
    C::Label(this, "lblGateway", "Default Gateway:", 6, 111, 56, 8);
    m_ctlGateway = AddressEntry(this, "ctlGateway", 1007, 6, 121);
    C::Label(this, "lblDeviceName", "Device Name:", 6, 137, 46, 8);
    m_ctlDeviceName = C::Edit(this, "ctlDeviceName", 1009, 6, 147, 122, 14);
    // The board keeps 26 single-byte characters; the edit holds no more than get sent.
    m_ctlDeviceName->setMaxLength(static_cast<int>(ENET_NAME_LEN));
    C::Label(this, "lblTcpPort", "TCP Port:", 7, 163, 32, 8);
    m_ctlTcpPort = C::Edit(this, "ctlTcpPort", 1088, 7, 173, 40, 14);

    C::Label(this, "lblBaud", "Baud Rate", 59, 163, 35, 8);
    m_ctlBaud = new QComboBox(this);
    m_ctlBaud->setObjectName("ctlBaud");
    m_ctlBaud->setProperty("controlId", 1110);
    // The template's 140 units are the height of the open list; closed, it is as tall as an edit.
    m_ctlBaud->setGeometry(CDialogUnits::Rect(57, 173, 48, 14));
    // In code order: an entry's position is its baud-rate code.
    for (const char* text : ENET_BAUD_TEXTS) m_ctlBaud->addItem(QString::fromLatin1(text));

    m_btnCancel = C::Button(this, "btnCancel", "Cancel", 2, 116, 173, 50, 14);
    m_btnOk = C::Button(this, "btnOk", "OK", 1, 175, 173, 50, 14);
    m_btnOk->setDefault(true);
    // OK goes to this class's accept, where the entries are checked; Cancel goes straight to
    // reject and leaves the stored settings as they were.
    connect(m_btnOk, &QPushButton::clicked, this, &CConfigureDlg::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CConfigureDlg::InitDialog(const CSelectedDevice& device) {
    m_ctlSerialNumber->setText(QString::fromStdString(device.m_strSerialNumber));
    m_ctlMac->setText(QString::fromStdString(device.m_strMac));
    m_ctlIpAddress->SetText(QString::fromStdString(device.m_strIpAddress));
    m_ctlGateway->SetText(QString::fromStdString(device.m_strGateway));
    m_ctlSubnetMask->SetText(QString::fromStdString(device.m_strSubnetMask));
    m_ctlDeviceName->setText(QString::fromStdString(device.m_strDeviceName));
    // Any text but exactly "Disabled" ticks the box. FillFrom writes either that or "Enabled", so
    // a change of wording there must be made here too.
    m_ctlDhcp->setChecked(device.m_strDhcp != "Disabled");
    m_ctlTcpPort->setText(QString::number(device.m_wTcpPort));
    // The entry is found by its text, not by the code as an index; findText gives -1 for a text
    // that is not in the list, which selects nothing.
    m_ctlBaud->setCurrentIndex(
        m_ctlBaud->findText(QString::fromStdString(DecodeBaud(device.m_wBaudCode))));
    m_ctlSerialNumber->setCursorPosition(0);
    m_ctlIpAddress->Field(0)->setFocus();
}

// Reports a bad entry, then puts the focus on it with its text selected, so that typing replaces
// it. The focus is set after the notice call has returned.
void CConfigureDlg::Refuse(QLineEdit* edit, const QString& text) {
    m_notice.Show(this, CDialogNotice::Icon::Exclamation, QString(), text);
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

// Works in two steps so that each mistake gets its own message: the pattern decides whether the
// text is an integer at all, the conversion whether it is in range. An empty entry or "abc" fails
// the first, "70000" the second. port is written only on success.
bool CConfigureDlg::TakePort(std::uint16_t& port) {
    // Blanks around the number and a sign are let through here, so "-1" counts as an integer and
    // is refused by the range check instead.
    static const QRegularExpression integer(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    const QString text = m_ctlTcpPort->text();
    if (!integer.match(text).hasMatch()) {
        Refuse(m_ctlTcpPort, QString::fromLatin1(NOT_AN_INTEGER));
        return false;
    }
    bool fits = false;
    const qlonglong value = text.trimmed().toLongLong(&fits);
    // A number too long even for 64 bits is still an integer, just far out of range.
    if (!fits || value < 0 || value > 65535) {
        Refuse(m_ctlTcpPort, QString::fromLatin1(PORT_OUT_OF_RANGE));
        return false;
    }
    // The range check has bounded the value, so the cast to 16 bits loses nothing.
    port = static_cast<std::uint16_t>(value);
    return true;
}

// Composes the typed text, converts it to single bytes and has those checked, in that order.
// latin1 is written only when all three steps are through.
bool CConfigureDlg::TakeDeviceName(std::string& latin1) {
    // A letter typed as letter and combining accent is the same text as its one-character form.
    const QString name = m_ctlDeviceName->text().normalized(QString::NormalizationForm_C);
    std::string bytes;
    // An e followed by a combining acute accent has become one character by now and fits the
    // single byte 0xE9; a euro sign has no ISO-8859-1 byte and is refused.
    if (!Utf8ToLatin1(name.toStdString(), bytes)) {
        Refuse(m_ctlDeviceName,
               QStringLiteral("The device name holds a character that is not ISO-8859-1 text; "
                              "a board shows only those."));
        return false;
    }
    // A returned text is the reason for refusal and is shown as it is; no value means the name
    // passes.
    if (const std::optional<std::string> why = CheckDeviceName(bytes)) {
        Refuse(m_ctlDeviceName, QString::fromStdString(*why));
        return false;
    }
    latin1 = std::move(bytes);
    return true;
}

// Gathers the entries in a local ConfigSettings and moves it to the member last, so a refused OK
// leaves the earlier settings whole. Only the base class's accept closes the dialog.
void CConfigureDlg::accept() {
    ConfigSettings taken;
    // A bad port ends the attempt before the name is looked at, so one press of OK brings up at
    // most one notice.
    if (!TakePort(taken.tcpPort) || !TakeDeviceName(taken.deviceName)) return;
    taken.ipAddress = m_ctlIpAddress->Address();
    taken.subnetMask = m_ctlSubnetMask->Address();
    taken.gateway = m_ctlGateway->Address();
    taken.dhcp = m_ctlDhcp->isChecked();
    taken.baud = m_ctlBaud->currentText().toStdString();
    m_settings = std::move(taken);
    QDialog::accept();
}

}  // namespace quorvane
