// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "core/log/LogLevel.h"
#include "core/log/LogSink.h"

namespace quorvane {

// What the user is told before the program ends at a line's request.
inline constexpr const char* LOG_TERMINATE_TEXT = "Log:: Terminating at caller's request...";

// Called once a line of negative level has been written, with that level. The program's main
// (or its application object) installs one that tells the user LOG_TERMINATE_TEXT and ends the
// process with the level as its exit code; library code only reports the request.
using LogTerminationHandler = std::function<void(int exitCode)>;

// Levelled, printf-style lines with a threshold; splits multi-line text into lines.
// Not thread-safe: the owner calls it from one thread (the GUI's UI thread, the CLI's main).
class LogWriter {
public:
    // Without a handler a line of negative level is only written.
    explicit LogWriter(LogSink& sink, LogTerminationHandler onTerminate = {})
        : m_sink(sink), m_onTerminate(std::move(onTerminate)) {}

    // Threshold = level, or 10 when level is greater than 10 (negative values stay as they are).
    void SetLevel(LogLevel threshold);
    LogLevel GetLevel() const { return m_level; }

    // Formats and adds the text when level, compared unsigned, is not below the threshold;
    // output beyond 255 characters is cut. Returns the formatted length, or 0 when dropped (the
    // arguments are then not formatted). A negative level passes every threshold and then asks
    // the termination handler to end the program.
    int LogPrintf(LogLevel level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // LogPrintf(level, "%s", text), with the lines tagged as showing the device board.
    int Log(LogLevel level, std::string_view text, std::optional<int> board = std::nullopt);

    // Splits text in place at CR (or, where the remaining text holds no CR, at LF) and adds each
    // piece; a line end followed by one more CR or LF counts once. Returns the sink's result for
    // the last piece added.
    int AddText(char* text, LogLevel level = LogLevel::Shown,
                std::optional<int> board = std::nullopt);

    // Length of the formatting buffer, the terminating NUL included.
    static constexpr int BUFFER_SIZE = 256;

private:
    bool Passes(LogLevel level) const;
    int Write(LogLevel level, std::optional<int> board, char* buffer, int length);

    LogSink& m_sink;
    LogTerminationHandler m_onTerminate;
    LogLevel m_level = LogLevel::Shown;
};

}  // namespace quorvane
