// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

namespace quorvane {

// The program: reads the command line, runs the main window against the real network and
// ends when it closes. Needs a QApplication.
class CEnetApp {
public:
    // Returns the process's exit code: 0 after the window ran, 1 when it could not (no usable
    // adapter), 2 for a wrong command line.
    int Run(const QStringList& arguments);

    static constexpr const char* APPLICATION_NAME = "Quorvane";
    static constexpr const char* VERSION = "1.0.0.1";
    // Names the program and its identity for the window system; call before any window.
    static void SetIdentity();
};

}  // namespace quorvane
