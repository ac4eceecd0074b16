// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include "cli/CliEnvironment.h"
#include "cli/StreamLogSink.h"
#include "core/log/LogWriter.h"

namespace quorvane::cli {

// A command's activity log on stderr: errors only, or every level with verbose. After a line of
// negative level it writes LOG_TERMINATE_TEXT and hands the level to env.endProgram.
class CommandLog {
public:
    // beforeLine runs before each line is written (the progress line clears itself there).
    CommandLog(CliEnvironment& env, bool verbose, std::function<void()> beforeLine = {});
    CommandLog(const CommandLog&) = delete;
    CommandLog& operator=(const CommandLog&) = delete;

    LogWriter& Writer() { return m_writer; }

private:
    void Terminate(int exitCode);

    CliEnvironment& m_env;
    std::function<void()> m_beforeLine;
    StreamLogSink m_sink;
    LogWriter m_writer;
};

}  // namespace quorvane::cli
