// SPDX-License-Identifier: MIT
#include "app/AppOptions.h"

namespace quorvane {

std::optional<AppOptions> ParseAppOptions(const QStringList& arguments, QString& error) {
    AppOptions options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        QString value;
        if (argument == u"--help" || argument == u"-h") {
            options.showHelp = true;
            continue;
        }
        if (argument == u"--version") {
            options.showVersion = true;
            continue;
        }
        if (argument == u"--broadcast") {
            if (i + 1 >= arguments.size()) {
                error = QStringLiteral("--broadcast needs an address");
                return std::nullopt;
            }
            value = arguments[++i];
        } else if (argument.startsWith(u"--broadcast=")) {
            value = argument.mid(QStringLiteral("--broadcast=").size());
        } else {
            error = QStringLiteral("unknown argument '%1'").arg(argument);
            return std::nullopt;
        }
        const std::optional<Ipv4Address> address = ParseIpv4(value.toStdString());
        if (!address) {
            error = QStringLiteral(
                        "--broadcast: '%1' is not a dotted IPv4 address (four numbers "
                        "0-255, e.g. 192.168.1.255)")
                        .arg(value);
            return std::nullopt;
        }
        options.broadcast = *address;
    }
    return options;
}

QString AppUsage(const QString& program) {
    return QStringLiteral(
               "Usage: %1 [--broadcast ADDR]\n"
               "Finds and configures ZAQENET interface boards on the local network.\n\n"
               "  --broadcast ADDR  where the discovery request goes: the limited broadcast\n"
               "                    255.255.255.255 (default), a directed broadcast such as\n"
               "                    192.168.1.255, or one board\n"
               "  --help            show this text\n"
               "  --version         show the version\n")
        .arg(program);
}

}  // namespace quorvane
