// SPDX-License-Identifier: MIT
#include "app/BoardActions.h"

#include <QGuiApplication>

#include "core/discovery/AddressHolder.h"
#include "core/discovery/SendConfiguration.h"
#include "core/formats/BoardInformation.h"
#include "core/wire/ConfigurationCommand.h"
#include "dialogs/BoardDetailsDialog.h"
#include "dialogs/ConfigureDialog.h"
#include "dialogs/DialogNotice.h"
#include "dialogs/InformationDialog.h"
#include "dialogs/SelectedBoard.h"

namespace quorvane {

// Carries out the clicks on a selected board and tells the main window what should follow. Showing
// a board only formats or copies its record and opens a dialog. Configure goes further: it passes
// the type gate, the dialog and the address probe in that order, and each refusal returns before a
// transport is made, so nothing has been sent by then. Its outcome is what the two static
// predicates turn into button states and a rescan.
BoardActions::BoardActions(BoardActionServices services, QWidget* owner)
    : m_services(std::move(services)), m_owner(owner) {}

// Configure compares the result with QDialog::Accepted, so a runModal given by the caller must
// return that value for OK; any other value counts as cancelled.
int BoardActions::RunModal(QDialog& dialog) {
    return m_services.runModal ? m_services.runModal(dialog) : dialog.exec();
}

void BoardActions::ShowInformation(const BoardEntry& board) { ShowInformation(board.record); }

void BoardActions::ShowInformation(const BoardRecord& record) {
    SelectedBoard device;
    device.FillFrom(record);
    InformationDialog dialog(m_owner);
    dialog.InitDialog(device);
    RunModal(dialog);
}

void BoardActions::ShowDetails(const BoardEntry& board) {
    BoardDetailsDialog dialog(QString::fromStdString(FormatInformation(board)), m_owner);
    RunModal(dialog);
}

ConfigureOutcome BoardActions::Configure(const BoardRecord& record,
                                         const std::vector<ScanTarget>& targets) {
    if (!IsConfigurable(record.deviceType)) {
        // The box names the types by their padded labels, as the list shows them.
        const std::string text =
            WrongTypeText(DeviceTypeLabel(record.deviceType), DeviceTypeLabel(ENET_DEVICE_TYPE));
        m_services.notice->Show(m_owner, DialogNotice::Icon::Stop,
                                QString::fromLatin1(UNKNOWN_DEVICE_CAPTION),
                                QString::fromStdString(text));
        return ConfigureOutcome::WrongType;
    }
    SelectedBoard device;
    device.FillFrom(record);
    ConfigureDialog dialog(*m_services.notice, m_owner);
    dialog.InitDialog(device);
    if (RunModal(dialog) != QDialog::Accepted) return ConfigureOutcome::Cancelled;
    // The probe needs the address typed, so it comes after the dialog; it comes before
    // makeTransport so that a held address costs no socket and no command.
    if (RefuseHeldAddress(record, dialog.Settings(), targets)) return ConfigureOutcome::AddressHeld;

    const BoardRecord command = BuildConfigurationCommand(record.mac, dialog.Settings());
    const std::unique_ptr<UdpTransport> transport = m_services.makeTransport();
    // The log callback is optional, and an empty std::function throws when called, hence the
    // wrapper.
    const auto log = [this](LogLevel level, const std::string& text) {
        if (m_services.log) m_services.log(level, text);
    };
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

bool BoardActions::RefuseHeldAddress(const BoardRecord& record, const ConfigSettings& wanted,
                                     const std::vector<ScanTarget>& targets) {
    // Without a prober the answer is "not held", and Configure goes on to send unchecked.
    if (!m_services.makeProber) return false;
    // The probe takes under a second, on this thread: the cursor says the window is busy.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The prober made here is a temporary that lives to the end of this statement, which covers
    // the whole probe.
    const std::optional<MacAddress> holder =
        HolderOfNewAddress(*m_services.makeProber(), record, wanted, targets);
    // Qt stacks override cursors, so each set needs its restore; doing it here keeps the wait
    // cursor off the box below.
    QGuiApplication::restoreOverrideCursor();
    if (!holder) return false;
    const std::string text = "The address " + AddressToText(wanted.ipAddress) +
                             " is already in use: the device with MAC address " +
                             FormatMac(6, holder->data()) +
                             " answers for it.\nNothing was sent to the board.";
    m_services.notice->Show(m_owner, DialogNotice::Icon::Stop,
                            QString::fromLatin1(ADDRESS_HELD_CAPTION),
                            QString::fromStdString(text));
    return true;
}

bool BoardActions::DisablesButtons(ConfigureOutcome outcome) {
    // True for SetupFailed, SendFailed and Sent: the outcomes reached once a transport was made.
    return outcome != ConfigureOutcome::WrongType && outcome != ConfigureOutcome::Cancelled &&
           outcome != ConfigureOutcome::AddressHeld;
}

bool BoardActions::RescanFollows(ConfigureOutcome outcome) {
    // SetupFailed is the one outcome that disables the buttons without a rescan to enable them
    // again.
    return outcome == ConfigureOutcome::Sent || outcome == ConfigureOutcome::SendFailed;
}

}  // namespace quorvane
