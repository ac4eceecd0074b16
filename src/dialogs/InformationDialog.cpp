// SPDX-License-Identifier: MIT
#include "dialogs/InformationDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/DialogControls.h"
#include "dialogs/DialogUnits.h"
#include "dialogs/IpAddressEdit.h"
#include "dialogs/SelectedBoard.h"
#include "skin/AppResources.h"

namespace quorvane {

namespace {

// Shows one device's settings in a window of read-only fields. The constructor creates the
// controls, pairs each field with its label and sets the Tab order; InitDialog then writes the
// record's values into them as text, so the fields are blank until it has run. Addresses go into
// four-part entries and the other values into plain line edits, and all of them can be reached by
// keyboard. Nothing is read back as a setting: OK just accepts the dialog.
IpAddressEdit* ShownAddress(QWidget* parent, const char* name, int id, int x, int y) {
    IpAddressEdit* edit = DialogControls::AddressEntry(parent, name, id, x, y);
    // Read-only mode also takes the entry out of the Tab order; CreateControls puts it back later
    // with FocusAsOne.
    edit->SetReadOnly(true);
    return edit;
}

}  // namespace

InformationDialog::InformationDialog(QWidget* parent) : SkinDialog(parent) {
    setObjectName("informationDlg");
    // Comes to 381 by 276 pixels: 254 * 6 / 4 = 381, and 170 * 13 / 8 = 276.25 is rounded down.
    resize(DialogUnits::Size(254, 170));
    CreateControls();
    SetEasyMove(true);
    // The bitmap can show through the fields because their base colour is transparent.
    SetBitmap(IDB_INFORMATION_BACKGROUND);
    SetStyle(SKINSTYLE_RESIZE);
    SetTransparentColor(SKIN_TRANSPARENT_KEY, true);
}

// Meant to run once, from the constructor, since another call would add a second set of children.
// The labels can be local variables: the dialog is their parent and owns them, and they are needed
// again only for the LabelFor calls below.
void InformationDialog::CreateControls() {
    using C = DialogControls;
    // In dialog units: each field under its label, the network on the left, the board on the right.
    QLabel* ipAddressLabel = C::Label(this, "lblIpAddress", "Active IP Address:", 7, 7, 59, 8);
    m_ipAddressField = ShownAddress(this, "ctlIpAddress", 1010, 7, 17);
    QLabel* gatewayLabel = C::Label(this, "lblGateway", "Default Gateway:", 7, 33, 56, 8);
    m_gatewayField = ShownAddress(this, "ctlGateway", 1017, 7, 43);
    QLabel* subnetMaskLabel = C::Label(this, "lblSubnetMask", "Subnet Mask:", 7, 59, 45, 8);
    m_subnetMaskField = ShownAddress(this, "ctlSubnetMask", 1018, 7, 69);
    QLabel* macLabel = C::Label(this, "lblMac", "MAC Address:", 7, 85, 46, 8);
    m_macField = C::ShownField(this, "ctlMac", 1019, 7, 95, 122, 14);
    QLabel* deviceNameLabel = C::Label(this, "lblDeviceName", "Device Name:", 7, 111, 46, 8);
    m_deviceNameField = C::ShownField(this, "ctlDeviceName", 1021, 7, 121, 122, 14);
    QLabel* tcpPortLabel = C::Label(this, "lblTcpPort", "TCP Port:", 7, 137, 32, 8);
    m_tcpPortField = C::ShownField(this, "ctlTcpPort", 1064, 7, 147, 40, 14);
    QLabel* baudLabel = C::Label(this, "lblBaud", "Baud Rate:", 80, 138, 37, 8);
    m_baudField = C::ShownField(this, "ctlBaud", 1108, 80, 147, 40, 14);

    // The right column starts at 142, clear of the left one's end at 7 + 122 = 129. Its 105 units
    // end at 247, which leaves a margin of 7 in the width of 254, the same as on the left.
    QLabel* serialNumberLabel =
        C::Label(this, "lblSerialNumber", "Interface Serial Number:", 142, 7, 77, 8);
    m_serialNumberField = C::ShownField(this, "ctlSerialNumber", 1032, 142, 17, 105, 14);
    QLabel* dhcpLabel = C::Label(this, "lblDhcp", "DHCP Status:", 142, 33, 45, 8);
    m_dhcpField = C::ShownField(this, "ctlDhcp", 1026, 142, 43, 105, 14);
    QLabel* firmwareLabel =
        C::Label(this, "lblFirmware", "Firmware Version and Date:", 142, 59, 88, 8);
    m_firmwareField = C::ShownField(this, "ctlFirmware", 1027, 142, 69, 105, 14);
    QLabel* dsw1Label = C::Label(this, "lblDsw1", "DSW1:", 142, 85, 24, 8);
    // The index is one less than the number in the label, and InitDialog fills the fields by the
    // same index. The four stand two by two and are numbered across, then down.
    m_dswField[0] = C::ShownField(this, "ctlDsw1", 1033, 142, 95, 40, 14);
    QLabel* dsw2Label = C::Label(this, "lblDsw2", "DSW2:", 189, 85, 24, 8);
    m_dswField[1] = C::ShownField(this, "ctlDsw2", 1034, 189, 95, 40, 14);
    QLabel* dsw3Label = C::Label(this, "lblDsw3", "DSW3:", 142, 111, 24, 8);
    m_dswField[2] = C::ShownField(this, "ctlDsw3", 1035, 142, 121, 40, 14);
    QLabel* dsw4Label = C::Label(this, "lblDsw4", "DSW4:", 189, 111, 24, 8);
    m_dswField[3] = C::ShownField(this, "ctlDsw4", 1036, 189, 121, 40, 14);

    // Screen readers name each field after its label.
    C::LabelFor(ipAddressLabel, m_ipAddressField);
    // For an address entry LabelFor names the four inner fields as well, for example "Default
    // Gateway, part 1 of 4".
    C::LabelFor(gatewayLabel, m_gatewayField);
    C::LabelFor(subnetMaskLabel, m_subnetMaskField);
    C::LabelFor(macLabel, m_macField);
    C::LabelFor(deviceNameLabel, m_deviceNameField);
    C::LabelFor(tcpPortLabel, m_tcpPortField);
    C::LabelFor(baudLabel, m_baudField);
    C::LabelFor(serialNumberLabel, m_serialNumberField);
    C::LabelFor(dhcpLabel, m_dhcpField);
    C::LabelFor(firmwareLabel, m_firmwareField);
    C::LabelFor(dsw1Label, m_dswField[0]);
    C::LabelFor(dsw2Label, m_dswField[1]);
    C::LabelFor(dsw3Label, m_dswField[2]);
    C::LabelFor(dsw4Label, m_dswField[3]);

    m_okButton = C::Button(this, "btnOk", "OK", 1, 197, 147, 50, 14);
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);

    // OK has the focus first; Tab then reads the fields in the order they are laid out, the
    // network column before the board's. Enter still means OK: a line edit leaves it to the
    // default button.
    QWidget* previous = m_okButton;
    // Strong focus replaces the click-only focus that ShownField sets, with which Tab would pass
    // the fields by. previous is captured by reference, so each call links its field behind the
    // one before, starting from OK.
    const auto inTabOrder = [&previous, this](QWidget* field) {
        field->setFocusPolicy(Qt::StrongFocus);
        setTabOrder(previous, field);
        previous = field;
    };
    for (IpAddressEdit* address : {m_ipAddressField, m_gatewayField, m_subnetMaskField}) {
        // Has to come before the field is linked: it removes the entry's focus proxy, which
        // setTabOrder would otherwise put in the entry's place, so that the chain ran through the
        // first inner field.
        address->FocusAsOne();
        inTabOrder(address);
    }
    for (QWidget* field : std::initializer_list<QWidget*>{
             m_macField, m_deviceNameField, m_tcpPortField, m_baudField, m_serialNumberField,
             m_dhcpField, m_firmwareField, m_dswField[0], m_dswField[1], m_dswField[2],
             m_dswField[3]}) {
        inTabOrder(field);
    }
}

void InformationDialog::InitDialog(const SelectedBoard& device) {
    // SetText refuses text that is not a full address and leaves the entry unchanged, which in a
    // newly built dialog means blank.
    m_ipAddressField->SetText(QString::fromStdString(device.m_ipAddress));
    m_gatewayField->SetText(QString::fromStdString(device.m_gateway));
    m_subnetMaskField->SetText(QString::fromStdString(device.m_subnetMask));
    m_macField->setText(QString::fromStdString(device.m_mac));
    m_deviceNameField->setText(QString::fromStdString(device.m_deviceNameShown));
    m_serialNumberField->setText(QString::fromStdString(device.m_serialNumber));
    m_dhcpField->setText(QString::fromStdString(device.m_dhcp));
    m_firmwareField->setText(QString::fromStdString(device.m_firmware));
    m_tcpPortField->setText(QString::number(device.m_tcpPort));
    for (int i = 0; i < 4; ++i) m_dswField[i]->setText(QString::fromStdString(device.m_dsw[i]));
    // The record holds the baud rate as a code, so it is decoded for display here.
    m_baudField->setText(QString::fromStdString(DecodeBaud(device.m_baudCode)));
    // Long texts are shown from their start.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) edit->setCursorPosition(0);
    // Reads the MAC back from its field, so this must stay after the line that fills it.
    setAccessibleName(QStringLiteral("Information, board %1").arg(m_macField->text()));
    // In a dialog shown again, the focus would otherwise stay on the field last visited.
    m_okButton->setFocus();
}

}  // namespace quorvane
