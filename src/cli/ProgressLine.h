// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "core/network/Clock.h"

namespace quorvane::cli {

// One self-overwriting line on a terminal: "Scanning: 3 s left, 12 boards found". Redrawn at most
// ten times a second, so a burst of thousands of replies costs no terminal time.
class ProgressLine {
public:
    ProgressLine(std::ostream& stream, Clock& clock, bool enabled)
        : m_stream(stream), m_clock(clock), m_enabled(enabled) {}
    ~ProgressLine() { Clear(); }

    void Update(Duration remaining, std::size_t found);
    // Any other text on the same line, under the same rate limit unless force.
    void Show(const std::string& text, bool force = false);
    // Removes the line (before a log line or the result is written).
    void Clear();

private:
    bool Due(TimePoint now, bool force) const;
    void Draw(TimePoint now, const std::string& text);

    std::ostream& m_stream;
    Clock& m_clock;
    bool m_enabled;
    bool m_shown = false;
    TimePoint m_lastDrawn{};
};

}  // namespace quorvane::cli
