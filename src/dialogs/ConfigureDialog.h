// SPDX-License-Identifier: MIT
#pragma once

#include "core/wire/ConfigurationCommand.h"
#include "dialogs/SkinDialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace quorvane {

class DialogNotice;
class IpAddressEdit;
struct SelectedBoard;

// The settings a configuration command sends to one board, on background bitmap 162: static
// address, mask and gateway, DHCP, device name, TCP port and baud rate, with the board's serial
// number and MAC address for reference. OK takes the entries only when each can be sent as
// shown: a port of 0-65535 and a name of at most 26 printable ISO-8859-1 characters; otherwise
// it says why and the dialog stays open. A stored name with control bytes shows escaped (\xNN)
// and must be replaced before OK sends anything.
class ConfigureDialog : public SkinDialog {
    Q_OBJECT

public:
    ConfigureDialog(DialogNotice& notice, QWidget* parent = nullptr);

    // Prefills the controls from device; called before each showing.
    void InitDialog(const SelectedBoard& device);

    // The entries as taken by the last OK.
    const ConfigSettings& Settings() const { return m_settings; }

    static constexpr const char* UNPRINTABLE_NAME =
        "The board's stored name holds control characters, shown here as \\xNN. Enter a new name "
        "before sending the settings.";
    static constexpr const char* NOT_AN_INTEGER = "Please enter an integer.";
    static constexpr const char* PORT_OUT_OF_RANGE = "Please enter an integer between 0 and 65535.";

public slots:
    void accept() override;

private:
    void CreateControls();
    void ShowDeviceName(const SelectedBoard& device);
    bool TakePort(std::uint16_t& port);
    bool TakeDeviceName(std::string& latin1);
    void Refuse(QLineEdit* edit, const QString& text);

    DialogNotice& m_notice;
    ConfigSettings m_settings;

    QLineEdit* m_serialNumberField = nullptr;
    QLineEdit* m_macField = nullptr;
    IpAddressEdit* m_ipAddressField = nullptr;
    QCheckBox* m_dhcpField = nullptr;
    IpAddressEdit* m_subnetMaskField = nullptr;
    IpAddressEdit* m_gatewayField = nullptr;
    QLineEdit* m_deviceNameField = nullptr;
    // The stored name as shown when it holds control bytes; empty when it can be sent as it is.
    QString m_escapedName;
    QLineEdit* m_tcpPortField = nullptr;
    QComboBox* m_baudField = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_okButton = nullptr;
};

}  // namespace quorvane
