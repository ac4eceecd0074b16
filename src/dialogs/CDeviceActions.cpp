// SPDX-License-Identifier: MIT
#include "CDeviceActions.h"

#include "CConfigureDlg.h"
#include "CDialogNotice.h"
#include "CInformationDlg.h"
#include "CSelectedDevice.h"
#include "ConfigurationCommand.h"

namespace quorvane {

// Carries out the two actions on a board's record: showing its settings, and editing and sending
// them. Both turn the record into a CSelectedDevice, fill a dialog from it and run that through
// RunModal; Configure then builds a command and sends it over a transport made for that one call.
// Its outcome is what DisablesButtons and RescanFollows judge.
CDeviceActions::CDeviceActions(DeviceActionServices services, QWidget* owner)
    : m_services(std::move(services)), m_owner(owner) {}

int CDeviceActions::RunModal(QDialog& dialog) {
    // A supplied runner takes the place of exec, and its return value is treated as the dialog's
    // result.
    return m_services.runModal ? m_services.runModal(dialog) : dialog.exec();
}

std::string CDeviceActions::WrongTypeText() {
    return std::string("The device you are trying to configure is of type ") + ENET_LABEL_UNKNOWN +
           ".\nOnly devices of type " + ENET_LABEL_KNOWN + " may be configured.";
}

void CDeviceActions::ShowInformation(const ENET_PACKET& record) {
    CSelectedDevice device;
    device.FillFrom(record);
    CInformationDlg dialog(m_owner);
    dialog.InitDialog(device);
    RunModal(dialog);
}

ConfigureOutcome CDeviceActions::Configure(const ENET_PACKET& record) {
    // Checked first, so that a record of another type opens no form and sends nothing.
    if (record.deviceType != ENET_DEVICE_TYPE) {
        m_services.notice->Show(m_owner, CDialogNotice::Icon::Stop,
                                QString::fromLatin1(UNKNOWN_DEVICE_CAPTION),
                                QString::fromStdString(WrongTypeText()));
        return ConfigureOutcome::WrongType;
    }
    CSelectedDevice device;
    device.FillFrom(record);
    CConfigureDlg dialog(*m_services.notice, m_owner);
    dialog.InitDialog(device);
    if (RunModal(dialog) != QDialog::Accepted) return ConfigureOutcome::Cancelled;

    // The MAC address comes from the record, not from the form, where it is only shown.
    const ENET_PACKET command = BuildConfigurationCommand(record.mac, dialog.Settings());
    const std::unique_ptr<UdpTransport> transport = m_services.makeTransport();
    // The log service is optional; this wrapper gives SendConfiguration something to call either
    // way.
    const auto log = [this](int level, const std::string& text) {
        if (m_services.log) m_services.log(level, text);
    };
    switch (SendConfiguration(*transport, m_services.target, command, log)) {
        case SendStatus::SetupFailed:
            return ConfigureOutcome::SetupFailed;
        case SendStatus::SendFailed:
            return ConfigureOutcome::SendFailed;
        case SendStatus::Sent:
            break;
    }
    return ConfigureOutcome::Sent;
}

// True for Sent, SendFailed and SetupFailed, the outcomes reached after the form was accepted.
bool CDeviceActions::DisablesButtons(ConfigureOutcome outcome) {
    return outcome != ConfigureOutcome::WrongType && outcome != ConfigureOutcome::Cancelled;
}

// SetupFailed is left out here, though it does disable the buttons.
bool CDeviceActions::RescanFollows(ConfigureOutcome outcome) {
    return outcome == ConfigureOutcome::Sent || outcome == ConfigureOutcome::SendFailed;
}

}  // namespace quorvane
