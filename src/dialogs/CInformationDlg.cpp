// SPDX-License-Identifier: MIT
#include "CInformationDlg.h"

#include <QLineEdit>
#include <QPushButton>

#include "CAppResources.h"
#include "CDialogControls.h"
#include "CDialogUnits.h"
#include "CIpAddressEdit.h"
#include "CSelectedDevice.h"

namespace quorvane {

namespace {

// Shows one board's settings in a form that cannot be edited. The constructor builds the fields
// and the background, and InitDialog copies the texts of a CSelectedDevice into them, so it has to
// run before the dialog is shown. Addresses use the same kind of control as an address entry,
// switched to read-only by the helper below; the other values sit in fields made by
// CDialogControls.
CIpAddressEdit* ShownAddress(QWidget* parent, const char* name, int id, int x, int y) {
    auto* edit = new CIpAddressEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setProperty("controlId", id);
    edit->setGeometry(CDialogUnits::Rect(x, y, 122, 14));
    edit->SetReadOnly(true);
    return edit;
}

}  // namespace

// The controls are made before the skin settings are applied; the fields stay empty until
// InitDialog.
CInformationDlg::CInformationDlg(QWidget* parent) : CSkinDialog(parent) {
    setObjectName("informationDlg");
    resize(CDialogUnits::Size(254, 170));
    CreateControls();
    SetEasyMove(true);
    SetBitmap(IDB_INFORMATION_BACKGROUND);
    SetStyle(SKINSTYLE_RESIZE);
    SetTransparentColor(SKIN_TRANSPARENT_KEY, true);
}

// Places each control in dialog units as a child of the dialog, which owns it. The member pointers
// are only for InitDialog to fill, so a new field needs a line in both methods.
void CInformationDlg::CreateControls() {
    using C = CDialogControls;
    // Template 145: each field under its label; the left column the network, the right the board.
    C::Label(this, "lblIpAddress", "Active IP Address:", 7, 7, 59, 8);
    m_ctlIpAddress = ShownAddress(this, "ctlIpAddress", 1010, 7, 17);
    C::Label(this, "lblGateway", "Default Gateway:", 7, 33, 56, 8);
    m_ctlGateway = ShownAddress(this, "ctlGateway", 1017, 7, 43);
    C::Label(this, "lblSubnetMask", "Subnet Mask:", 7, 59, 45, 8);
    m_ctlSubnetMask = ShownAddress(this, "ctlSubnetMask", 1018, 7, 69);
    C::Label(this, "lblMac", "MAC Address:", 7, 85, 46, 8);
    m_ctlMac = C::ShownField(this, "ctlMac", 1019, 7, 95, 122, 14);
    C::Label(this, "lblDeviceName", "Device Name:", 7, 111, 46, 8);
    m_ctlDeviceName = C::ShownField(this, "ctlDeviceName", 1021, 7, 121, 122, 14);
    C::Label(this, "lblTcpPort", "TCP Port:", 7, 137, 32, 8);
    m_ctlTcpPort = C::ShownField(this, "ctlTcpPort", 1064, 7, 147, 40, 14);
    C::Label(this, "lblBaud", "Baud Rate:", 80, 138, 37, 8);
    m_ctlBaud = C::ShownField(this, "ctlBaud", 1108, 80, 147, 40, 14);

    C::Label(this, "lblSerialNumber", "Interface Serial Number:", 142, 7, 77, 8);
    m_ctlSerialNumber = C::ShownField(this, "ctlSerialNumber", 1032, 142, 17, 105, 14);
    C::Label(this, "lblDhcp", "DHCP Status:", 142, 33, 45, 8);
    m_ctlDhcp = C::ShownField(this, "ctlDhcp", 1026, 142, 43, 105, 14);
    C::Label(this, "lblFirmware", "Firmware Version and Date:", 142, 59, 88, 8);
    m_ctlFirmware = C::ShownField(this, "ctlFirmware", 1027, 142, 69, 105, 14);
    C::Label(this, "lblDsw1", "DSW1:", 142, 85, 24, 8);
    // Index 0 holds DSW1 and index 3 holds DSW4. InitDialog fills the array by the same index from
    // m_strDsw, so the two orders must stay alike.
    m_ctlDsw[0] = C::ShownField(this, "ctlDsw1", 1033, 142, 95, 40, 14);
    C::Label(this, "lblDsw2", "DSW2:", 189, 85, 24, 8);
    m_ctlDsw[1] = C::ShownField(this, "ctlDsw2", 1034, 189, 95, 40, 14);
    C::Label(this, "lblDsw3", "DSW3:", 142, 111, 24, 8);
    m_ctlDsw[2] = C::ShownField(this, "ctlDsw3", 1035, 142, 121, 40, 14);
    C::Label(this, "lblDsw4", "DSW4:", 189, 111, 24, 8);
    m_ctlDsw[3] = C::ShownField(this, "ctlDsw4", 1036, 189, 121, 40, 14);

    m_btnOk = C::Button(this, "btnOk", "OK", 1, 197, 147, 50, 14);
    m_btnOk->setDefault(true);
    // There is nothing to check in a read-only form, so OK leads directly to the base class's
    // accept.
    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

// Writes every value field on each call, so a dialog that is shown again keeps nothing from the
// board before.
void CInformationDlg::InitDialog(const CSelectedDevice& device) {
    m_ctlIpAddress->SetText(QString::fromStdString(device.m_strIpAddress));
    m_ctlGateway->SetText(QString::fromStdString(device.m_strGateway));
    m_ctlSubnetMask->SetText(QString::fromStdString(device.m_strSubnetMask));
    m_ctlMac->setText(QString::fromStdString(device.m_strMac));
    // Takes the escaped name, since this field is only for display; the configure form starts from
    // the unescaped m_strDeviceName instead.
    m_ctlDeviceName->setText(QString::fromStdString(device.m_strDeviceNameShown));
    m_ctlSerialNumber->setText(QString::fromStdString(device.m_strSerialNumber));
    m_ctlDhcp->setText(QString::fromStdString(device.m_strDhcp));
    m_ctlFirmware->setText(QString::fromStdString(device.m_strFirmware));
    m_ctlTcpPort->setText(QString::number(device.m_wTcpPort));
    for (int i = 0; i < 4; ++i) m_ctlDsw[i]->setText(QString::fromStdString(device.m_strDsw[i]));
    // The record's code is turned into its text only here; CSelectedDevice carries the bare
    // number.
    m_ctlBaud->setText(QString::fromStdString(DecodeBaud(device.m_wBaudCode)));
    // Long texts are shown from their start.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) edit->setCursorPosition(0);
    // OK gets the focus in place of the first read-only field, so the dialog can be dismissed from
    // the keyboard at once.
    m_btnOk->setFocus();
}

}  // namespace quorvane
