// SPDX-License-Identifier: MIT
#pragma once

#include <array>

#include "dialogs/SkinDialog.h"

class QLineEdit;
class QPushButton;

namespace quorvane {

class IpAddressEdit;
struct SelectedBoard;

// Every setting the selected board reported, read-only, on background bitmap 161. Where the scan
// heard it and its warnings are the line's, in the main window.
// Built once and run modally as often as needed; InitDialog fills it before each showing.
class InformationDialog : public SkinDialog {
    Q_OBJECT

public:
    explicit InformationDialog(QWidget* parent = nullptr);

    void InitDialog(const SelectedBoard& device);

private:
    void CreateControls();

    IpAddressEdit* m_ipAddressField = nullptr;
    IpAddressEdit* m_gatewayField = nullptr;
    IpAddressEdit* m_subnetMaskField = nullptr;
    QLineEdit* m_macField = nullptr;
    QLineEdit* m_deviceNameField = nullptr;
    QLineEdit* m_tcpPortField = nullptr;
    QLineEdit* m_baudField = nullptr;
    QLineEdit* m_serialNumberField = nullptr;
    QLineEdit* m_dhcpField = nullptr;
    QLineEdit* m_firmwareField = nullptr;
    std::array<QLineEdit*, 4> m_dswField{};
    QPushButton* m_okButton = nullptr;
};

}  // namespace quorvane
