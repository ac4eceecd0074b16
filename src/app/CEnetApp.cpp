// SPDX-License-Identifier: MIT
#include "CEnetApp.h"

#include <QApplication>
#include <cstdio>

#include "CAppResources.h"
#include "CDialogMessageBox.h"
#include "CMessageBoxNotice.h"
#include "CPosixNetworkAdapters.h"
#include "PosixUdpTransport.h"

namespace quorvane {

// Turns the command line into a running main window. Run parses the arguments first and answers
// errors, help and version from the text alone; only then does it create the QApplication, the
// identity, the notices and the window, in that order. RealServices fills the window's services
// with factories, so clocks and sockets are made when a scan or a command asks for them.
void CEnetApp::SetIdentity() {
    QApplication::setApplicationName(QString::fromLatin1(APPLICATION_NAME));
    QApplication::setApplicationVersion(QString::fromLatin1(VERSION));
    QApplication::setWindowIcon(CAppResources::ProgramIcon());
}

DiscoveryServices CEnetApp::RealServices(const AppOptions& options, CUserNotice& notice,
                                          CDialogNotice& dialogNotice) {
    DiscoveryServices services;
    services.scanTools = [] {
        return ScanTools{std::make_unique<SteadyClock>(), std::make_unique<PosixUdpTransport>()};
    };
    services.scanOptions.target = {options.broadcast, ENET_UDP_PORT};
    // Copied into a bool so that the stored lambda keeps no reference to options.
    const bool loopbackCounts = options.TargetIsLoopback();
    services.adaptersUsable = [loopbackCounts] {
        return CPosixNetworkAdapters().HasUsableIpv4Adapter(loopbackCounts);
    };
    // Only the addresses are kept: both notices must outlive the window, which Run ensures by
    // declaring them before it.
    services.notice = &notice;
    services.dialogNotice = &dialogNotice;
    services.configTransport = [] { return std::make_unique<PosixUdpTransport>(); };
    return services;
}

int CEnetApp::Run(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const QString program = arguments.isEmpty() ? QStringLiteral("quorvane") : arguments.front();
    QString error;
    const std::optional<AppOptions> options = ParseAppOptions(arguments, error);
    if (!options) {
        std::fprintf(stderr, "%s: %s\n\n%s", qPrintable(program), qPrintable(error),
                     qPrintable(AppUsage(program)));
        return 2;
    }
    if (options->showHelp) {
        std::fputs(qPrintable(AppUsage(program)), stdout);
        return 0;
    }
    if (options->showVersion) {
        std::printf("%s %s\n", APPLICATION_NAME, VERSION);
        return 0;
    }

    QApplication application(argc, argv);
    SetIdentity();
    CMessageBoxNotice notice;
    CDialogMessageBox dialogNotice;
    CEnetDiscoveryDlg window(RealServices(*options, notice, dialogNotice));
    // InitDialog has already warned the user when it returns false, so only the exit code is left
    // to give.
    if (!window.InitDialog()) return 1;
    window.exec();
    return 0;
}

}  // namespace quorvane
