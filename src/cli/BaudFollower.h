// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "cli/CliEnvironment.h"
#include "cli/ScanRunner.h"
#include "core/discovery/DiscoveryScan.h"
#include "core/wire/BoardRecord.h"

namespace quorvane::cli {

// tty --follow-baud: gives the board the baud rate the application set, by one configuration
// command that keeps every other setting, sent through the networks the board is heard on and
// verified by rescans as configure verifies.
class BaudFollower {
public:
    using Log = std::function<void(const std::string&)>;

    BaudFollower(CliEnvironment& env, ScanOptions options, MacAddress mac, ScanStopper& stopper,
                 Log log);

    // The board's rate once it was asked for baud: baud when confirmed (or already so), the rate
    // it still reports otherwise, nothing when it did not answer.
    std::optional<std::uint32_t> Follow(std::uint32_t baud);

private:
    // The board's one reply, scanned with these options; nothing when none or several.
    std::optional<BoardEntry> Scan(const ScanOptions& options);

    CliEnvironment& m_env;
    ScanOptions m_options;
    MacAddress m_mac;
    ScanStopper& m_stopper;
    Log m_log;
};

}  // namespace quorvane::cli
