// SPDX-License-Identifier: MIT
#include "cli/TargetOptions.h"

#include <cmath>

#include "protocol/Ipv4.h"

namespace quorvane::cli {

CLI::Validator Ipv4Validator() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            if (ParseIpv4(value)) return {};
            return "'" + value + "' is not a dotted IPv4 address (four numbers 0-255, e.g. 192.168.1.50)";
        },
        "IPV4");
}

CLI::Validator MacValidator() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            if (ParseMac(value)) return {};
            return "'" + value + "' is not a MAC address (six hex pairs joined by - or :)";
        },
        "MAC");
}

void AddMacArgument(CLI::App& command, std::string& mac) {
    command.add_option("MAC", mac, "The board's MAC address, e.g. 00-0A-1B-2C-3D-4E")
        ->required()
        ->check(MacValidator());
}

void TargetOptions::AddTo(CLI::App& command) {
    command.add_option("--broadcast", broadcast,
                       "Address to send the discovery request to: the limited broadcast "
                       "255.255.255.255 (default), a directed broadcast such as "
                       "192.168.1.255, or one board")
        ->type_name("ADDR")
        ->check(Ipv4Validator());
    command.add_option("--timeout", timeoutSeconds, "Seconds to listen for replies (default 5)")
        ->type_name("SECONDS")
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                double seconds = 0;
                try {
                    std::size_t used = 0;
                    seconds = std::stod(value, &used);
                    if (used != value.size()) throw std::invalid_argument(value);
                } catch (const std::exception&) {
                    return "'" + value + "' is not a number of seconds";
                }
                if (!std::isfinite(seconds) || seconds <= 0 || seconds > 3600) {
                    return "'" + value + "' is out of range: give more than 0 and at most 3600 seconds";
                }
                return {};
            },
            "SECONDS"));
    command.add_flag("-v,--verbose", verbose, "Print the log lines of every level on stderr");
}

ScanOptions TargetOptions::ToScanOptions() const {
    ScanOptions options;
    options.targets = {ScanTarget{{*ParseIpv4(broadcast), ENET_UDP_PORT}, 0, ""}};
    options.window = Duration{static_cast<long long>(std::llround(timeoutSeconds * 1000.0))};
    if (options.window < Duration{1}) options.window = Duration{1};
    return options;
}

}  // namespace quorvane::cli
