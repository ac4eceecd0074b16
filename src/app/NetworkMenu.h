// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/discovery/ScanTarget.h"
#include "core/network/NetworkInterface.h"

class QDialog;
class QMenu;
class QWidget;

namespace quorvane {

class UserNotice;

// What the network menu works with, given by the main window.
struct NetworkMenuServices {
    // The computer's interfaces, read each time the menu opens.
    std::function<std::optional<std::vector<NetworkInterface>>()> listInterfaces;
    // Where the choice is kept for the next start (the user's settings when empty).
    QString settingsFile;
    UserNotice* notice = nullptr;  // outlives the menu
    // Runs a dialog modally and gives its result; QDialog::exec when not set.
    std::function<int(QDialog&)> runModal;
};

// The context menu's "Scan networks": all of them, each interface that can broadcast, or an
// address (a directed broadcast or one board). It holds where the next scan looks and keeps the
// choice made in it in the settings.
class NetworkMenu : public QObject {
    Q_OBJECT

public:
    // choice is the command line's; without interfaces and addresses in it, the choice last
    // made in the menu (when remembered is set and the settings hold one).
    NetworkMenu(NetworkMenuServices services, TargetChoice choice, bool remembered, QWidget* owner);

    QMenu* Menu() const { return m_menu; }
    const TargetChoice& Choice() const { return m_choice; }

private:
    void Fill();
    void ChooseInterface(const QString& name);
    // Asks for the address; one that is not four dotted numbers is refused with a box.
    void ChooseAddress();
    void Remember();

    NetworkMenuServices m_services;
    TargetChoice m_choice;
    QWidget* m_owner;
    QMenu* m_menu;
};

}  // namespace quorvane
