// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <ostream>

#include "core/log/LogSink.h"

namespace quorvane::cli {

// Log lines as text lines on a stream (the CLI's stderr).
class StreamLogSink final : public LogSink {
public:
    // beforeLine runs before each line is written (the progress line clears itself there).
    explicit StreamLogSink(std::ostream& stream, std::function<void()> beforeLine = {})
        : m_stream(stream), m_beforeLine(std::move(beforeLine)) {}

    int AddLine(LogLevel level, std::string_view line, std::optional<int> board) override;

private:
    std::ostream& m_stream;
    std::function<void()> m_beforeLine;
    int m_count = 0;
};

}  // namespace quorvane::cli
