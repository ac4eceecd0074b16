// SPDX-License-Identifier: MIT
#include "core/serial/BaudWatcher.h"

#include <termios.h>

#include <array>
#include <utility>

namespace quorvane {

// Judges notices of changed tty settings and converts between termios speed constants and plain
// rates, both ways through one table. A rate of 0 means unknown: BaudOfSpeed returns it for a
// constant outside the table, and OnNotice then leaves the last rate as it was.
BaudWatcher::Verdict BaudWatcher::OnNotice(TtySettings now) {
    Verdict verdict;
    verdict.rearm = !now.extproc;
    // After 9600, the notices 0 and 9600 report no rate; 115200 then does, once.
    if (now.baud != 0 && now.baud != m_lastBaud) {
        verdict.baud = now.baud;
        m_lastBaud = now.baud;
    }
    return verdict;
}

namespace {

constexpr std::array<std::pair<speed_t, std::uint32_t>, 18> SPEEDS{{
    {B50, 50},
    {B75, 75},
    {B110, 110},
    {B134, 134},
    {B150, 150},
    {B200, 200},
    {B300, 300},
    {B600, 600},
    {B1200, 1200},
    {B1800, 1800},
    {B2400, 2400},
    {B4800, 4800},
    {B9600, 9600},
    {B19200, 19200},
    {B38400, 38400},
    {B57600, 57600},
    {B115200, 115200},
    {B230400, 230400},
}};

}  // namespace

std::uint32_t BaudOfSpeed(unsigned speed) {
    for (const auto& [constant, rate] : SPEEDS) {
        if (constant == speed) return rate;
    }
    return 0;
}

std::optional<unsigned> SpeedOfBaud(std::uint32_t baud) {
    for (const auto& [constant, rate] : SPEEDS) {
        if (rate == baud) return constant;
    }
    return std::nullopt;
}

}  // namespace quorvane
