// SPDX-License-Identifier: MIT
// Opens the Information or the Configure dialog for a sample board, for screenshot-dialogs.sh.
#include <QApplication>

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
    SelectedBoard device;
    device.FillFrom(testing::Board{.dhcp = 1, .deviceName = "Packaging line 3"}.Record());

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
