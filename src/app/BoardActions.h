// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/discovery/BoardTable.h"
#include "core/discovery/ScanTarget.h"
#include "core/log/LogLevel.h"
#include "core/network/AddressProber.h"
#include "core/network/UdpTransport.h"
#include "core/wire/BoardRecord.h"
#include "core/wire/ConfigurationCommand.h"
#include "core/wire/Ipv4.h"

class QDialog;
class QWidget;

namespace quorvane {

class DialogNotice;

// What the device actions work with, given by the main window or a test. makeTransport and
// notice are required.
struct BoardActionServices {
    // A fresh socket for each configuration command.
    std::function<std::unique_ptr<UdpTransport>()> makeTransport;
    Ipv4Endpoint target{IPV4_LIMITED_BROADCAST, ENET_UDP_PORT};
    // The activity log: socket failures Shown, the sending note a Note.
    std::function<void(LogLevel level, const std::string& text)> log;
    DialogNotice* notice = nullptr;  // outlives the actions
    // Runs a dialog modally and gives its result; QDialog::exec when not set.
    std::function<int(QDialog&)> runModal;
    // The address probe of a new static address before it is sent; unset: no probe.
    std::function<std::shared_ptr<AddressProber>()> makeProber;
};

// How a Configure click ended, and so what the main window does next.
enum class ConfigureOutcome {
    WrongType,    // refused with the "Unknown Device" box; nothing else happens
    Cancelled,    // nothing sent; the buttons stay as they were
    AddressHeld,  // a host answers for the address typed: refused with a box naming its MAC
    SetupFailed,  // the socket could not be set up (logged): no rescan, only Exit is left
    SendFailed,   // the send failed (logged): rescan after the pause all the same
    Sent,         // rescan after the pause
};

// The Information and Configure clicks of the main window for the selected device's record
// (received form): the type gate, the dialogs, the configuration command and its log lines.
// The main window only looks the record up and acts on the outcome.
class BoardActions {
public:
    // How long a board takes to apply new settings before the rescan can show them.
    static constexpr int RESCAN_DELAY_MS = 3000;

    BoardActions(BoardActionServices services, QWidget* owner);

    // Shows every setting the board reported, read-only. Any board can be shown.
    void ShowInformation(const BoardEntry& board);
    void ShowInformation(const BoardRecord& record);
    // Every setting of the board, the address it answered from, the interfaces it was heard on
    // and its warnings, in a read-only box, as the command line's info prints them.
    void ShowDetails(const BoardEntry& board);

    // Refuses a device whose type is not 201; otherwise runs the Configure dialog prefilled from
    // the record and, on OK, broadcasts the command naming the board's MAC address through each
    // of targets (the services' target when there are none).
    ConfigureOutcome Configure(const BoardRecord& record,
                               const std::vector<ScanTarget>& targets = {});

    // Whether the outcome leaves Scan, Configure and Information disabled.
    static bool DisablesButtons(ConfigureOutcome outcome);
    // Whether a rescan follows RESCAN_DELAY_MS after the outcome.
    static bool RescanFollows(ConfigureOutcome outcome);

    static constexpr const char* UNKNOWN_DEVICE_CAPTION = "Unknown Device";
    static constexpr const char* ADDRESS_HELD_CAPTION = "Address in Use";

private:
    int RunModal(QDialog& dialog);
    // Whether a host already answers for the address wanted gives the board; if so, says so.
    bool RefuseHeldAddress(const BoardRecord& record, const ConfigSettings& wanted,
                           const std::vector<ScanTarget>& targets);

    BoardActionServices m_services;
    QWidget* m_owner;
};

}  // namespace quorvane
