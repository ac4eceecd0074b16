// SPDX-License-Identifier: MIT
#include "app/Application.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/MessageBoxNotice.h"
#include "dialogs/DialogMessageBox.h"
#include "protocol/PosixInterfaceSource.h"
#include "protocol/PosixUdpTransport.h"
#include "protocol/Version.h"
#include "skin/AppResources.h"

namespace quorvane {

namespace {

int RefuseCommandLine(const QString& error) {
    std::fprintf(stderr, "%s: %s\nRun '%s --help' for the options.\n", Application::PROGRAM,
                 qPrintable(error), Application::PROGRAM);
    return 2;
}

}  // namespace

void Application::SetIdentity() {
    QApplication::setApplicationName(QString::fromLatin1(APPLICATION_NAME));
    QApplication::setApplicationVersion(QString::fromLatin1(VERSION));
    // The desktop matches the window to its menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUORVANE_APP_ID));
    QApplication::setWindowIcon(AppResources::ProgramIcon());
}

DiscoveryServices Application::RealServices(const AppOptions& options, UserNotice& notice,
                                            DialogNotice& dialogNotice) {
    DiscoveryServices services;
    services.scanTools = [] {
        return ScanTools{std::make_unique<SteadyClock>(), std::make_unique<PosixUdpTransport>()};
    };
    services.scanOptions.targets = {ScanTarget{{options.broadcast, ENET_UDP_PORT}, 0, ""}};
    for (const QString& name : options.interfaces) {
        services.targetChoice.interfaces.push_back(name.toStdString());
    }
    if (options.broadcast != IPV4_LIMITED_BROADCAST) {
        services.targetChoice.addresses.push_back(options.broadcast);
    }
    services.listInterfaces = [] { return PosixInterfaceSource().List(); };
    const bool loopbackCounts = options.TargetIsLoopback();
    services.adaptersUsable = [loopbackCounts] {
        const auto interfaces = PosixInterfaceSource().List();
        return interfaces && HasUsableIpv4(*interfaces, loopbackCounts);
    };
    services.notice = &notice;
    services.dialogNotice = &dialogNotice;
    services.configTransport = [] { return std::make_unique<PosixUdpTransport>(); };
    services.endProgram = [](int exitCode) { std::exit(exitCode); };
    return services;
}

int Application::Run(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    // Help, the version and a wrong command line are answered before QApplication exists, so
    // that they need no display; Qt's own options are still on the line then.
    QString error;
    const std::optional<AppOptions> early = ParseAppOptions(arguments, error, QtOptions::Present);
    if (!early) return RefuseCommandLine(error);
    if (early->showHelp) {
        std::fputs(qPrintable(AppUsage(QString::fromLatin1(PROGRAM))), stdout);
        return 0;
    }
    if (early->showVersion) {
        std::printf("%s %s\n", PROGRAM, VERSION);
        return 0;
    }

    QApplication application(argc, argv);
    const std::optional<AppOptions> options = ParseAppOptions(QApplication::arguments(), error);
    if (!options) return RefuseCommandLine(error);
    SetIdentity();
    MessageBoxNotice notice;
    DialogMessageBox dialogNotice;
    MainWindow window(RealServices(*options, notice, dialogNotice));
    if (!window.InitDialog()) return 1;
    window.exec();
    return 0;
}

}  // namespace quorvane
