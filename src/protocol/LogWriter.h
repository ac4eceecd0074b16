// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace quorvane {

// Tag of a log line that shows no device (an error or a note).
inline constexpr int LOG_NO_DEVICE = -1;

// Where the lines of a LogWriter go: the GUI's list box, the CLI's stderr, a test's vector.
class LogTarget {
public:
    virtual ~LogTarget() = default;
    // Adds one line at the end; returns its index, or a negative error code when it is refused.
    // deviceTag names the device the line shows, or is LOG_NO_DEVICE.
    virtual int AddString(std::string_view line, int deviceTag) = 0;
    // Called for each line the target accepted, to widen its horizontal range.
    virtual void UpdateExtent(std::string_view line) { (void)line; }
    // Selects the line at index (which may be the negative result of a refused line).
    virtual void SetCurSel(int index) { (void)index; }
    // A line of negative level was written: tell the user "Log:: Terminating at caller's
    // request..." and end the process with exit code level. A test target may return instead.
    virtual void Terminate(int level) = 0;
};

inline constexpr const char* LOG_TERMINATE_TEXT = "Log:: Terminating at caller's request...";

// Levelled, printf-style lines with a threshold; splits multi-line text into lines.
// Not thread-safe: the owner calls it from one thread (the GUI's UI thread, the CLI's main).
class LogWriter {
public:
    explicit LogWriter(LogTarget& target) : m_target(target) {}

    // Threshold = level, or 10 when level is greater than 10 (negative values stay as they are).
    void SetLevel(int level, bool autoSelect);
    int GetLevel() const { return m_level; }
    bool GetAutoSelect() const { return m_autoSelect; }

    // Formats and adds the text when level, compared unsigned, is not below the threshold;
    // output beyond 255 characters is cut. Returns the formatted length, or 0 when dropped.
    // A negative level passes every threshold and then ends the program through the target.
    int LogPrintf(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // LogPrintf(level, "%s", text), with the lines tagged as showing device deviceTag.
    int LogDevice(int level, int deviceTag, std::string_view text);

    // Splits text in place at CR (or, where the remaining text holds no CR, at LF) and adds each
    // piece; a line end followed by one more CR or LF counts once. Returns the target's result
    // for the last piece added.
    int AddText(char* text, int deviceTag = LOG_NO_DEVICE);

    // Length of the formatting buffer, the terminating NUL included.
    static constexpr int BUFFER_SIZE = 256;

private:
    int Write(int level, int deviceTag, char* buffer, int length);

    LogTarget& m_target;
    int m_level = 1;
    bool m_autoSelect = false;
};

}  // namespace quorvane
