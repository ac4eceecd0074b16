// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string_view>

#include "core/log/LogLevel.h"

namespace quorvane {

// Where the lines of a LogWriter go: the GUI's list, the CLI's stderr, a test's recorder. The
// sink only takes lines; how it shows them (selection, scrolling) is its own affair.
class LogSink {
public:
    virtual ~LogSink() = default;
    // Adds one line of an entry written at level. board is the index of the device the line
    // shows in its host's list, or empty for error lines and notes. Returns the line's index, or
    // a negative value when the sink refuses the line.
    virtual int AddLine(LogLevel level, std::string_view line, std::optional<int> board) = 0;
};

}  // namespace quorvane
