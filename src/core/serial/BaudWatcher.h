// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>

namespace quorvane {

// The part of a tty's settings the bridge can learn: a pty reports the baud rate the
// application set, but forces eight data bits and no parity, so nothing else is worth reading.
struct TtySettings {
    std::uint32_t baud = 0;  // 0 when the rate is not a number the bridge knows
    bool extproc = false;    // whether the next tcsetattr will be reported to the master
};

// Decides what a settings notice from the pty's master means. The master hears of a tcsetattr
// only while EXTPROC is set; an application that builds its settings from zero clears it, so
// the bridge sets it again, which is itself a change the master hears of. Setting it only when
// it was cleared, and ignoring a notice that changes nothing, keeps that from looping.
class BaudWatcher {
public:
    struct Verdict {
        bool rearm = false;                 // set EXTPROC again
        std::optional<std::uint32_t> baud;  // a rate other than the last one seen
    };

    // The settings right after the pty was set up, so that they are not reported as a change.
    explicit BaudWatcher(TtySettings initial) : m_lastBaud(initial.baud) {}

    Verdict OnNotice(TtySettings now);

private:
    std::uint32_t m_lastBaud;
};

// The rate of a termios speed constant (B9600 and so on); 0 for one it does not know.
std::uint32_t BaudOfSpeed(unsigned speed);
// The termios speed constant of a rate; nothing for a rate without one.
std::optional<unsigned> SpeedOfBaud(std::uint32_t baud);

}  // namespace quorvane
