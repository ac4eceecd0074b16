// SPDX-License-Identifier: MIT
// Opens the Information or the Configure dialog for a sample board, for screenshot-dialogs.sh.
#include <QApplication>

#include "core/discovery/BoardTable.h"
#include "dialogs/ConfigureDialog.h"
#include "dialogs/DialogMessageBox.h"
#include "dialogs/InformationDialog.h"
#include "dialogs/SelectedBoard.h"
#include "support/Board.h"

using namespace quorvane;

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QString which =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("information");
    // Heard on the plant cable from a subnet of its own: the Information dialog's warning shows.
    NetworkInterface cable;
    cable.name = "enp3s0";
    cable.index = 2;
    cable.address = 0xC6336401u;  // 198.51.100.1/24
    cable.prefixLength = 24;
    cable.up = cable.canBroadcast = true;
    const BoardRecord record = testing::Board{.dhcp = 1, .deviceName = "Packaging line 3"}.Record();
    BoardTable table;
    table.Add(record, ReplySource{record.ipAddress, cable.index, cable.name});
    table.ComputeWarnings({cable});
    SelectedBoard device;
    device.FillFrom(table.Entries().front());

    DialogMessageBox notice;
    InformationDialog information;
    ConfigureDialog configure(notice);
    SkinDialog* dialog = &information;
    if (which == "configure") {
        configure.InitDialog(device);
        dialog = &configure;
    } else {
        information.InitDialog(device);
    }
    dialog->setWindowTitle("Device dialog gallery");
    dialog->move(10, 10);
    dialog->show();
    dialog->activateWindow();
    return application.exec();
}
