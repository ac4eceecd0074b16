// SPDX-License-Identifier: MIT
#include "dialogs/ConfigureDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>

#include "core/wire/TextField.h"
#include "dialogs/DialogControls.h"
#include "dialogs/DialogNotice.h"
#include "dialogs/DialogUnits.h"
#include "dialogs/IpAddressEdit.h"
#include "dialogs/SelectedBoard.h"
#include "skin/AppResources.h"

namespace quorvane {

// Edits one board's settings and hands them over as a ConfigSettings. InitDialog fills the
// controls before each showing, and OK runs accept, which takes the port and the name through
// their checks before it stores anything. A name with unprintable bytes takes a path of its own:
// ShowDeviceName displays it escaped and remembers that form in m_escapedName, and TakeDeviceName
// refuses it for as long as it stands unchanged. The notice object is held by reference and must
// outlive the dialog.
ConfigureDialog::ConfigureDialog(DialogNotice& notice, QWidget* parent)
    : SkinDialog(parent), m_notice(notice) {
    setObjectName("configureDlg");
    resize(DialogUnits::Size(232, 194));
    CreateControls();
    SetEasyMove(true);
    SetBitmap(IDB_CONFIGURE_BACKGROUND);
    SetStyle(SKINSTYLE_RESIZE);
    SetTransparentColor(SKIN_TRANSPARENT_KEY, true);
}

// Builds the form from top to bottom, each control a child of the dialog and so deleted with it.
// The labels are kept in locals only until they are paired with their controls further down.
void ConfigureDialog::CreateControls() {
    using C = DialogControls;
    // The dialog's layout in dialog units, in tab order.
    QLabel* serialNumberLabel = C::Label(this, "lblSerialNumber", "Serial Number:", 6, 7, 47, 8);
    m_serialNumberField = C::ShownField(this, "ctlSerialNumber", 1032, 6, 17, 122, 14);
    QLabel* macLabel = C::Label(this, "lblMac", "MAC Address:", 6, 33, 46, 8);
    m_macField = C::ShownField(this, "ctlMac", 1019, 6, 43, 122, 14);
    QLabel* ipAddressLabel = C::Label(this, "lblIpAddress", "Static IP Address:", 6, 59, 57, 8);
    m_ipAddressField = C::AddressEntry(this, "ctlIpAddress", 1010, 6, 69);

    m_dhcpField = new QCheckBox(QStringLiteral("DHCP"), this);
    m_dhcpField->setObjectName("ctlDhcp");
    m_dhcpField->setProperty("controlId", 1008);
    m_dhcpField->setGeometry(DialogUnits::Rect(132, 71, 36, 10));

    QLabel* subnetMaskLabel = C::Label(this, "lblSubnetMask", "Subnet Mask:", 6, 85, 45, 8);
    m_subnetMaskField = C::AddressEntry(this, "ctlSubnetMask", 1006, 6, 95);
    QLabel* gatewayLabel = C::Label(this, "lblGateway", "Default Gateway:", 6, 111, 56, 8);
    m_gatewayField = C::AddressEntry(this, "ctlGateway", 1007, 6, 121);
    QLabel* deviceNameLabel = C::Label(this, "lblDeviceName", "Device Name:", 6, 137, 46, 8);
    m_deviceNameField = C::Edit(this, "ctlDeviceName", 1009, 6, 147, 122, 14);
    // The board keeps 26 single-byte characters; the edit holds no more than get sent.
    m_deviceNameField->setMaxLength(static_cast<int>(ENET_NAME_LEN));
    QLabel* tcpPortLabel = C::Label(this, "lblTcpPort", "TCP Port:", 7, 163, 32, 8);
    m_tcpPortField = C::Edit(this, "ctlTcpPort", 1088, 7, 173, 40, 14);

    QLabel* baudLabel = C::Label(this, "lblBaud", "Baud Rate", 59, 163, 35, 8);
    m_baudField = new QComboBox(this);
    m_baudField->setObjectName("ctlBaud");
    m_baudField->setProperty("controlId", 1110);
    // Closed, the list is as tall as an edit; open, it shows every rate.
    m_baudField->setGeometry(DialogUnits::Rect(57, 173, 48, 14));
    // In code order: an entry's position is its baud-rate code.
    for (const char* text : ENET_BAUD_TEXTS) m_baudField->addItem(QString::fromLatin1(text));

    // Screen readers name each control after its label.
    C::LabelFor(serialNumberLabel, m_serialNumberField);
    C::LabelFor(macLabel, m_macField);
    C::LabelFor(ipAddressLabel, m_ipAddressField);
    C::LabelFor(subnetMaskLabel, m_subnetMaskField);
    C::LabelFor(gatewayLabel, m_gatewayField);
    C::LabelFor(deviceNameLabel, m_deviceNameField);
    C::LabelFor(tcpPortLabel, m_tcpPortField);
    C::LabelFor(baudLabel, m_baudField);

    m_cancelButton = C::Button(this, "btnCancel", "Cancel", 2, 116, 173, 50, 14);
    m_okButton = C::Button(this, "btnOk", "OK", 1, 175, 173, 50, 14);
    m_okButton->setDefault(true);
    // The checks hang on this connection: OK must reach this class's accept, while Cancel may go
    // to the base class, as it stores nothing.
    connect(m_okButton, &QPushButton::clicked, this, &ConfigureDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Overwrites every control, including what an earlier showing left behind. The name has its own
// method because its length limit and tooltip depend on the board.
void ConfigureDialog::InitDialog(const SelectedBoard& device) {
    m_serialNumberField->setText(QString::fromStdString(device.m_serialNumber));
    m_macField->setText(QString::fromStdString(device.m_mac));
    m_ipAddressField->SetText(QString::fromStdString(device.m_ipAddress));
    m_gatewayField->SetText(QString::fromStdString(device.m_gateway));
    m_subnetMaskField->SetText(QString::fromStdString(device.m_subnetMask));
    ShowDeviceName(device);
    // The box is ticked unless the text equals the one DhcpStatusText gives for off; asking that
    // function avoids a second copy of the wording here.
    m_dhcpField->setChecked(device.m_dhcp != DhcpStatusText(false));
    m_tcpPortField->setText(QString::number(device.m_tcpPort));
    // Looks the rate up by its text. A text that is not in the list gives -1, and the box then
    // shows no choice.
    m_baudField->setCurrentIndex(
        m_baudField->findText(QString::fromStdString(DecodeBaud(device.m_baudCode))));
    m_serialNumberField->setCursorPosition(0);
    // Read back from the two fields, so this has to come after they are filled.
    setAccessibleName(QStringLiteral("Configure, board %1, serial number %2")
                          .arg(m_macField->text(), m_serialNumberField->text()));
    m_ipAddressField->Field(0)->setFocus();
}

// Decides between the name as stored and its escaped form, and sets the length limit, text,
// tooltip and m_escapedName to match. Both branches set all four, because the dialog may have
// shown a board of the other kind before.
void ConfigureDialog::ShowDeviceName(const SelectedBoard& device) {
    std::string stored;
    // The bytes are looked at only if the conversion succeeded. An empty name passes, as all_of is
    // true for an empty range, and simply leaves the edit blank.
    const bool printable = Utf8ToLatin1(device.m_deviceName, stored) &&
                           std::all_of(stored.begin(), stored.end(), [](char c) {
                               // char may be signed, in which case the byte 0xE9 would arrive as
                               // -23; the cast makes it 233.
                               return IsPrintableLatin1(static_cast<unsigned char>(c));
                           });
    if (printable) {
        // An escaped form left from an earlier board would make TakeDeviceName refuse the same
        // text typed as a proper name.
        m_escapedName.clear();
        // Brings the limit back to 26 in case an escaped name had raised it.
        m_deviceNameField->setMaxLength(static_cast<int>(ENET_NAME_LEN));
        m_deviceNameField->setText(QString::fromStdString(device.m_deviceName));
        m_deviceNameField->setToolTip(QString());
        return;
    }
    // Raw control bytes would show as nothing or as a blank; escaped, the name is seen as the list
    // shows it, and in full: each byte takes four characters.
    m_escapedName = QString::fromStdString(device.m_deviceNameShown);
    // The limit has to be raised before setText, which cuts a text to the current limit. A name of
    // 26 control bytes becomes 104 characters and needs a limit of 104; two such bytes make 8 and
    // leave it at 26.
    m_deviceNameField->setMaxLength(
        std::max(static_cast<int>(ENET_NAME_LEN), static_cast<int>(m_escapedName.size())));
    m_deviceNameField->setText(m_escapedName);
    m_deviceNameField->setToolTip(QString::fromLatin1(UNPRINTABLE_NAME));
}

// Shows why the entry was refused, then focuses it with all its text selected, ready to be typed
// over. It only reports; the callers return false to keep the dialog open.
void ConfigureDialog::Refuse(QLineEdit* edit, const QString& text) {
    m_notice.Show(this, DialogNotice::Icon::Exclamation, QString(), text);
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

// Tells a text that is no integer from an integer out of range, with a message for each: "80a"
// fails the pattern, while "65536" passes it and fails the range check. On failure port keeps its
// value.
bool ConfigureDialog::TakePort(std::uint16_t& port) {
    static const QRegularExpression integer(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    const QString text = m_tcpPortField->text();
    if (!integer.match(text).hasMatch()) {
        Refuse(m_tcpPortField, QString::fromLatin1(NOT_AN_INTEGER));
        return false;
    }
    bool fits = false;
    // The pattern allows blanks around the digits, so they are trimmed first. fits turns false
    // when the number exceeds 64 bits.
    const qlonglong value = text.trimmed().toLongLong(&fits);
    // A number too long even for 64 bits is still an integer, just far out of range.
    if (!fits || value < 0 || value > 65535) {
        Refuse(m_tcpPortField, QString::fromLatin1(PORT_OUT_OF_RANGE));
        return false;
    }
    port = static_cast<std::uint16_t>(value);
    return true;
}

// Refuses an untouched escaped name first, then composes, converts and checks what was typed.
// latin1 changes only if the name passes all of it, and each refusal has shown its reason by the
// time false is returned.
bool ConfigureDialog::TakeDeviceName(std::string& latin1) {
    // The escaped form is printable text, but sending it would rename the board to its escapes.
    if (!m_escapedName.isEmpty() && m_deviceNameField->text() == m_escapedName) {
        Refuse(m_deviceNameField, QString::fromLatin1(UNPRINTABLE_NAME));
        return false;
    }
    // A letter typed as letter and combining accent is the same text as its one-character form.
    const QString name = m_deviceNameField->text().normalized(QString::NormalizationForm_C);
    std::string bytes;
    // Conversion comes after composing: a letter with a separate accent may have a single-byte
    // form only once the two are joined.
    if (!Utf8ToLatin1(name.toStdString(), bytes)) {
        Refuse(m_deviceNameField,
               QStringLiteral("The device name holds a character that is not ISO-8859-1 text; "
                              "a board shows only those."));
        return false;
    }
    // The bytes are judged as they would be sent. After an escaped name the edit may accept more
    // than 26 characters, so its limit does not vouch for the length here.
    if (const std::optional<std::string> why = CheckDeviceName(bytes)) {
        Refuse(m_deviceNameField, QString::fromStdString(*why));
        return false;
    }
    latin1 = std::move(bytes);
    return true;
}

// Overrides the dialog's accept so that closing with OK depends on the entries. Returning early
// skips the base call, which leaves the dialog open and m_settings untouched.
void ConfigureDialog::accept() {
    ConfigSettings taken;
    // The port is checked first, and a failure there skips the name, so the user meets one notice
    // at a time.
    if (!TakePort(taken.tcpPort) || !TakeDeviceName(taken.deviceName)) return;
    taken.ipAddress = m_ipAddressField->Address();
    taken.subnetMask = m_subnetMaskField->Address();
    taken.gateway = m_gatewayField->Address();
    taken.dhcp = m_dhcpField->isChecked();
    // The rate is passed on as its text, not as its position in the list.
    taken.baud = m_baudField->currentText().toStdString();
    // Stored in one step before the dialog closes, so Settings() is complete by the time a modal
    // run returns.
    m_settings = std::move(taken);
    QDialog::accept();
}

}  // namespace quorvane
