// SPDX-License-Identifier: MIT
// Opens the Information or the Configure dialog, or the Details box, for a sample board, for
// screenshot-dialogs.sh.
#include <QApplication>

#include "core/discovery/BoardTable.h"
#include "core/formats/BoardInformation.h"
#include "dialogs/BoardDetailsDialog.h"
#include "dialogs/ConfigureDialog.h"
#include "dialogs/DialogMessageBox.h"
#include "dialogs/InformationDialog.h"
#include "dialogs/SelectedBoard.h"
#include "support/Board.h"

using namespace quorvane;

// The first argument picks the window: "details" for the box, "configure" for that dialog, and
// anything else or no argument for Information. The process then stays in the event loop with the
// window open.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QString which =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("information");
    const BoardRecord record = testing::Board{.dhcp = 1, .deviceName = "Packaging line 3"}.Record();
    SelectedBoard device;
    device.FillFrom(record);
    if (which == "details") {
        // Heard on the plant cable from a subnet of its own: the box's warning shows.
        NetworkInterface cable;
        cable.name = "enp3s0";
        cable.index = 2;
        cable.address = 0xC6336401u;  // 198.51.100.1/24
        cable.prefixLength = 24;
        cable.up = cable.canBroadcast = true;
        BoardTable table;
        // The reply names the same interface index as the cable passed to ComputeWarnings, which
        // links the two.
        table.Add(record, ReplySource{record.ipAddress, cable.index, cable.name});
        // Has to come before FormatInformation, because the box receives its text once, when it is
        // constructed.
        table.ComputeWarnings({cable});
        BoardDetailsDialog details(QString::fromStdString(FormatInformation(table.Entries()[0])));
        details.move(10, 10);
        details.show();
        details.activateWindow();
        return application.exec();
    }

    // Declared before the Configure dialog that is given it, so it is destroyed after it.
    DialogMessageBox notice;
    InformationDialog information;
    ConfigureDialog configure(notice);
    // Both dialogs are constructed, but only the chosen one is filled and shown; the base pointer
    // lets both share the steps below.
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
