// SPDX-License-Identifier: MIT
#include "cli/CommandLog.h"

namespace quorvane::cli {

// The members are initialised in declaration order: m_beforeLine copies the callback before m_sink
// moves it away, and m_sink exists before m_writer takes it.
CommandLog::CommandLog(CliEnvironment& env, bool verbose, std::function<void()> beforeLine)
    : m_env(env),
      m_beforeLine(beforeLine),
      m_sink(env.err, std::move(beforeLine)),
      m_writer(m_sink, [this](int exitCode) { Terminate(exitCode); }) {
    m_writer.SetLevel(verbose ? LogLevel::Note : LogLevel::Shown);
}

void CommandLog::Terminate(int exitCode) {
    // This text goes straight to env.err, past m_sink, so the callback is run here as well.
    if (m_beforeLine) m_beforeLine();
    m_env.err << LOG_TERMINATE_TEXT << std::endl;
    if (m_env.endProgram) m_env.endProgram(exitCode);
}

}  // namespace quorvane::cli
