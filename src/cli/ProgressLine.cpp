// SPDX-License-Identifier: MIT
#include "cli/ProgressLine.h"

namespace quorvane::cli {

// Keeps one terminal line current by returning to its start, erasing it and writing the new text,
// with Due pacing the redraws and Clear making the next text appear at once.
void ProgressLine::Update(Duration remaining, std::size_t found) {
    // A scan updates after every wait: the text is made only when it is drawn.
    if (!m_enabled) return;
    const TimePoint now = m_clock.Now();
    if (!Due(now, false)) return;
    // Rounds milliseconds up, so that 0 shows only when no time is left: 2001 gives 3, and 1 gives
    // 1.
    const long long secondsLeft = (remaining.count() + 999) / 1000;
    Draw(now, "Scanning: " + std::to_string(secondsLeft) + " s left, " + std::to_string(found) +
                  (found == 1 ? " board" : " boards") + " found");
}

void ProgressLine::Show(const std::string& text, bool force) {
    if (!m_enabled) return;
    const TimePoint now = m_clock.Now();
    if (Due(now, force)) Draw(now, text);
}

bool ProgressLine::Due(TimePoint now, bool force) const {
    return !m_shown || force || now - m_lastDrawn >= Duration{100};
}

void ProgressLine::Draw(TimePoint now, const std::string& text) {
    m_lastDrawn = now;
    m_stream << "\r\033[K" << text << std::flush;
    m_shown = true;
}

void ProgressLine::Clear() {
    if (!m_shown) return;
    m_stream << "\r\033[K" << std::flush;
    m_shown = false;
}

}  // namespace quorvane::cli
