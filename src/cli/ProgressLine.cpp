// SPDX-License-Identifier: MIT
#include "cli/ProgressLine.h"

namespace quorvane::cli {

void ProgressLine::Update(Duration remaining, std::size_t found) {
    if (!m_enabled) return;
    const TimePoint now = m_clock.Now();
    if (m_shown && now - m_lastDrawn < Duration{100}) return;
    m_lastDrawn = now;
    const long long secondsLeft = (remaining.count() + 999) / 1000;
    m_stream << "\r\033[KScanning: " << secondsLeft << " s left, " << found
             << (found == 1 ? " board" : " boards") << " found" << std::flush;
    m_shown = true;
}

void ProgressLine::Clear() {
    if (!m_shown) return;
    m_stream << "\r\033[K" << std::flush;
    m_shown = false;
}

}  // namespace quorvane::cli
