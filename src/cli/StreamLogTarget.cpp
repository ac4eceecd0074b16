// SPDX-License-Identifier: MIT
#include "cli/StreamLogTarget.h"

#include <cstdlib>

namespace quorvane::cli {

// Writes log lines to the stream, running the callback before each, and numbers them from 0; a
// terminating message ends the whole process.
int StreamLogTarget::AddString(std::string_view line, int /*deviceTag*/) {
    if (m_beforeLine) m_beforeLine();
    m_stream << line << '\n';
    return m_count++;
}

void StreamLogTarget::Terminate(int level) {
    if (m_beforeLine) m_beforeLine();
    m_stream << LOG_TERMINATE_TEXT << std::endl;
    // exit runs static destructors but does not unwind the stack, so the callers' local objects
    // are not destroyed.
    std::exit(level);
}

}  // namespace quorvane::cli
