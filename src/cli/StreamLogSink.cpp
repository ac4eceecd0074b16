// SPDX-License-Identifier: MIT
#include "cli/StreamLogSink.h"

namespace quorvane::cli {

// Writes each line after the callback has run and returns its running number, 0 for the first;
// level and board do not affect the output.
int StreamLogSink::AddLine(LogLevel /*level*/, std::string_view line,
                           std::optional<int> /*board*/) {
    if (m_beforeLine) m_beforeLine();
    m_stream << line << '\n';
    return m_count++;
}

}  // namespace quorvane::cli
