// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "core/wire/Ipv4.h"

namespace quorvane {

// What the command line can change: where the discovery request goes.
struct AppOptions {
    Ipv4Address broadcast = IPV4_LIMITED_BROADCAST;
    // --interface NAME, repeatable: the interfaces a scan goes through (none: all of them).
    QStringList interfaces;
    bool showHelp = false;
    bool showVersion = false;

    // A scan aimed at 127.0.0.0/8 needs no adapter beyond loopback.
    bool TargetIsLoopback() const { return IsLoopback(broadcast); }
};

// Whether Qt's own options (-platform, -style, ...) may still be on the line: they are until
// QApplication has taken them off.
enum class QtOptions { Present, Removed };

// Parses the program's arguments (the first is the program itself): --broadcast ADDR, with ADDR
// four dotted numbers as the command-line tool takes them, --interface NAME (repeatable), -h/--help and --version. With
// QtOptions::Present, Qt's own options and their values are accepted and left for QApplication.
// Nothing and an error text naming the argument as typed when they are wrong.
std::optional<AppOptions> ParseAppOptions(const QStringList& arguments, QString& error,
                                          QtOptions qt = QtOptions::Removed);
// The usage text for --help.
QString AppUsage(const QString& program);

}  // namespace quorvane
