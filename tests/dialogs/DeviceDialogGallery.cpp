// SPDX-License-Identifier: MIT
// Opens the Information or the Configure dialog for a sample board, for screenshot-dialogs.sh.
#include <QApplication>
#include <cstring>

#include "CConfigureDlg.h"
#include "CDialogMessageBox.h"
#include "CInformationDlg.h"
#include "CSelectedDevice.h"
#include "DialogTestSupport.h"

using namespace quorvane;

// Fills a selected device from the sample record, with its name replaced and DHCP turned on, and
// shows one dialog until it is closed. Only the argument "configure" picks the Configure dialog;
// another argument, or none, gives the Information dialog. Both dialogs are built, but just the
// chosen one is initialised from the device.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QString which =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("information");
    ENET_PACKET record = testing::SampleRecord();
    std::strncpy(record.deviceName, "Packaging line 3", ENET_NAME_LEN);
    record.dhcp = 1;
    CSelectedDevice device;
    device.FillFrom(record);

    // Declared ahead of the Configure dialog, which takes it in its constructor, and so destroyed
    // after it.
    CDialogMessageBox notice;
    CInformationDlg information;
    CConfigureDlg configure(notice);
    CSkinDialog* dialog = &information;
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
