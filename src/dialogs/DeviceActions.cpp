// SPDX-License-Identifier: MIT
#include "dialogs/DeviceActions.h"

#include "dialogs/ConfigureDialog.h"
#include "dialogs/DialogNotice.h"
#include "dialogs/InformationDialog.h"
#include "dialogs/SelectedDevice.h"
#include "protocol/ConfigurationCommand.h"

namespace quorvane {

// Runs the two actions on a device record: showing its information and sending it new settings.
// Configure goes from type check to dialog to command to sending, and each point where it can stop
// has its own outcome, which DisablesButtons and RescanFollows turn into yes-or-no answers. Dialog
// running, notices, transport and log come from the services: notice and makeTransport must be set
// before Configure is called, while runModal and log may be left empty.
DeviceActions::DeviceActions(DeviceActionServices services, QWidget* owner)
    : m_services(std::move(services)), m_owner(owner) {}

// A runModal hook must return a QDialog result code, because Configure goes on only when it gets
// Accepted.
int DeviceActions::RunModal(QDialog& dialog) {
    return m_services.runModal ? m_services.runModal(dialog) : dialog.exec();
}

void DeviceActions::ShowInformation(const EnetPacket& record) {
    BoardEntry board;
    board.record = record;
    ShowInformation(board);
}

void DeviceActions::ShowInformation(const BoardEntry& board) {
    SelectedDevice device;
    device.FillFrom(board);
    InformationDialog dialog(m_owner);
    dialog.InitDialog(device);
    RunModal(dialog);
}

ConfigureOutcome DeviceActions::Configure(const EnetPacket& record,
                                          const std::vector<ScanTarget>& targets) {
    if (!IsConfigurable(record.deviceType)) {
        // The box names the types by their padded labels, as the list shows them.
        const std::string text = WrongTypeText(DeviceTypeLabel(record.deviceType),
                                               DeviceTypeLabel(ENET_DEVICE_TYPE));
        m_services.notice->Show(m_owner, DialogNotice::Icon::Stop,
                                QString::fromLatin1(UNKNOWN_DEVICE_CAPTION),
                                QString::fromStdString(text));
        return ConfigureOutcome::WrongType;
    }
    SelectedDevice device;
    device.FillFrom(record);
    ConfigureDialog dialog(*m_services.notice, m_owner);
    dialog.InitDialog(device);
    if (RunModal(dialog) != QDialog::Accepted) return ConfigureOutcome::Cancelled;

    // The MAC is taken from the record, not from the dialog; only the settings come from what was
    // entered.
    const EnetPacket command = BuildConfigurationCommand(record.mac, dialog.Settings());
    const std::unique_ptr<UdpTransport> transport = m_services.makeTransport();
    const auto log = [this](LogLevel level, const std::string& text) {
        if (m_services.log) m_services.log(level, text);
    };
    // The services' single target is used only when the caller gives no targets of its own.
    const SendStatus status = targets.empty()
                                  ? SendConfiguration(*transport, m_services.target, command, log)
                                  : SendConfiguration(*transport, targets, command, log);
    switch (status) {
        case SendStatus::SetupFailed:
            return ConfigureOutcome::SetupFailed;
        case SendStatus::SendFailed:
            return ConfigureOutcome::SendFailed;
        case SendStatus::Sent:
            break;
    }
    return ConfigureOutcome::Sent;
}

// False for the two outcomes that end before a transport is made, true once one was asked for.
bool DeviceActions::DisablesButtons(ConfigureOutcome outcome) {
    return outcome != ConfigureOutcome::WrongType && outcome != ConfigureOutcome::Cancelled;
}

// Unlike DisablesButtons, this gives false for SetupFailed.
bool DeviceActions::RescanFollows(ConfigureOutcome outcome) {
    return outcome == ConfigureOutcome::Sent || outcome == ConfigureOutcome::SendFailed;
}

}  // namespace quorvane
