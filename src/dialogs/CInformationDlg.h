// SPDX-License-Identifier: MIT
#pragma once

#include <array>

#include "CSkinDialog.h"

class QLineEdit;
class QPushButton;

namespace quorvane {

class CIpAddressEdit;
struct CSelectedDevice;

// Every setting the selected board reported, read-only, on background bitmap 161 (template 145).
// Built once and run modally as often as needed; InitDialog fills it before each showing.
class CInformationDlg : public CSkinDialog {
    Q_OBJECT

public:
    explicit CInformationDlg(QWidget* parent = nullptr);

    void InitDialog(const CSelectedDevice& device);

private:
    void CreateControls();

    CIpAddressEdit* m_ctlIpAddress = nullptr;
    CIpAddressEdit* m_ctlGateway = nullptr;
    CIpAddressEdit* m_ctlSubnetMask = nullptr;
    QLineEdit* m_ctlMac = nullptr;
    QLineEdit* m_ctlDeviceName = nullptr;
    QLineEdit* m_ctlTcpPort = nullptr;
    QLineEdit* m_ctlBaud = nullptr;
    QLineEdit* m_ctlSerialNumber = nullptr;
    QLineEdit* m_ctlDhcp = nullptr;
    QLineEdit* m_ctlFirmware = nullptr;
    std::array<QLineEdit*, 4> m_ctlDsw{};
    QPushButton* m_btnOk = nullptr;
};

}  // namespace quorvane
