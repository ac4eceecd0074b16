// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "protocol/Ipv4.h"

namespace quorvane {

// What the command line can change: where the discovery request goes.
struct AppOptions {
    Ipv4Address broadcast = IPV4_LIMITED_BROADCAST;
    bool showHelp = false;
    bool showVersion = false;

    // A scan aimed at 127.0.0.0/8 needs no adapter beyond loopback.
    bool TargetIsLoopback() const { return (broadcast >> 24) == 127; }
};

// Parses the program's arguments (the first is the program itself): --broadcast ADDR, with ADDR
// four dotted numbers as the command-line tool takes them, --help and --version. Nothing and an
// error text in error when they are wrong.
std::optional<AppOptions> ParseAppOptions(const QStringList& arguments, QString& error);
// The usage text for --help and after an error.
QString AppUsage(const QString& program);

}  // namespace quorvane
