// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

#include "app/AppOptions.h"
#include "app/MainWindow.h"

namespace quorvane {

class UserNotice;

// The program: reads the command line, runs the main window against the real network and
// ends when it closes.
class Application {
public:
    // Returns the process's exit code: 0 after the window ran, 1 when it could not (no usable
    // adapter), 2 for a wrong command line. --help, --version and a wrong command line are
    // answered before any display is opened; Qt's own options (-platform, -style) are taken.
    int Run(int argc, char** argv);

    static constexpr const char* APPLICATION_NAME = "Quorvane";
    // The executable's name, as --version and error messages give it.
    static constexpr const char* PROGRAM = "quorvane";
    // Names the program and its identity for the window system; call before any window.
    static void SetIdentity();
    // What the main window works with on the real network: POSIX sockets, the steady clock,
    // the system's adapter list; a scan aimed at loopback needs no adapter beyond loopback.
    static DiscoveryServices RealServices(const AppOptions& options, UserNotice& notice,
                                          DialogNotice& dialogNotice);
};

}  // namespace quorvane
