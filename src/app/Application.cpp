// SPDX-License-Identifier: MIT
#include "app/Application.h"

#include <QApplication>
#include <QEventLoop>
#include <cstdio>
#include <cstdlib>

#include "app/MessageBoxNotice.h"
#include "core/Version.h"
#include "core/network/PosixArpProber.h"
#include "core/network/PosixInterfaceSource.h"
#include "core/network/PosixUdpTransport.h"
#include "dialogs/TextAccessible.h"
#include "dialogs/DialogMessageBox.h"
#include "skin/AppResources.h"

namespace quorvane {

namespace {

int RefuseCommandLine(const QString& error) {
    std::fprintf(stderr, "%s: %s\nRun '%s --help' for the options.\n", Application::PROGRAM,
                 qPrintable(error), Application::PROGRAM);
    return 2;
}

// The Qt platform the program will open: -platform NAME on the line, else QT_QPA_PLATFORM, else
// empty (Qt's default).
QString PlatformName(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == u"--") break;
        for (const QString& option : {QStringLiteral("-platform"), QStringLiteral("--platform")}) {
            if (argument == option && i + 1 < arguments.size()) return arguments[i + 1];
            if (argument.startsWith(option + u'=')) return argument.mid(option.size() + 1);
        }
    }
    return qEnvironmentVariable("QT_QPA_PLATFORM");
}

// Why no window can open, or empty when one can: Qt ends the process with an abort when its
// platform finds no display, which says nothing to the user.
QString MissingDisplay(const QStringList& arguments) {
    const QString platform = PlatformName(arguments).section(u':', 0, 0);
    const bool x11 = qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    const bool missing = platform.isEmpty()                ? x11 && wayland
                         : platform == u"xcb"              ? x11
                         : platform.startsWith(u"wayland") ? wayland
                                                           : false;
    if (!missing) return {};
    return QStringLiteral(
        "no display to open the window on (DISPLAY is not set); run it in a desktop session, "
        "or use quorvane-cli on a machine without one");
}

}  // namespace

void Application::SetIdentity() {
    QApplication::setApplicationName(QString::fromLatin1(APPLICATION_NAME));
    // The user's settings go to ~/.config/quorvane/, not to a folder named "Unknown Organization".
    QApplication::setOrganizationName(QStringLiteral("quorvane"));
    QApplication::setApplicationVersion(QString::fromLatin1(VERSION));
    // The desktop matches the window to its menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUORVANE_APP_ID));
    QApplication::setWindowIcon(AppResources::ProgramIcon());
    InstallDialogAccessibility();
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
    services.makeProber = [clock = std::make_shared<SteadyClock>()] {
        return std::make_shared<PosixArpProber>(*clock);
    };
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

    if (const QString missing = MissingDisplay(arguments); !missing.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", PROGRAM, qPrintable(missing));
        return 1;
    }

    QApplication application(argc, argv);
    const std::optional<AppOptions> options = ParseAppOptions(QApplication::arguments(), error);
    if (!options) return RefuseCommandLine(error);
    SetIdentity();
    MessageBoxNotice notice;
    DialogMessageBox dialogNotice;
    MainWindow window(RealServices(*options, notice, dialogNotice));
    if (!window.InitDialog()) {
        // The user has been told; the window closes through the Exit path, pause included.
        QEventLoop closing;
        QObject::connect(&window, &QDialog::finished, &closing, &QEventLoop::quit);
        if (!window.IsClosed()) closing.exec();
        return 1;
    }
    window.exec();
    return 0;
}

}  // namespace quorvane
