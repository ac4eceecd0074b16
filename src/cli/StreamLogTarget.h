// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <ostream>

#include "protocol/LogWriter.h"

namespace quorvane::cli {

// Log lines as text lines on a stream (the CLI's stderr).
class StreamLogTarget final : public LogTarget {
public:
    // beforeLine runs before each line is written (the progress line clears itself there).
    explicit StreamLogTarget(std::ostream& stream, std::function<void()> beforeLine = {})
        : m_stream(stream), m_beforeLine(std::move(beforeLine)) {}

    int AddString(std::string_view line, int deviceTag) override;
    // Says why and ends the process with the level as its exit status.
    void Terminate(int level) override;

private:
    std::ostream& m_stream;
    std::function<void()> m_beforeLine;
    int m_count = 0;
};

}  // namespace quorvane::cli
