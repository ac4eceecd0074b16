// SPDX-License-Identifier: MIT
#include "protocol/LogWriter.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace quorvane {

// Writes levelled text to a LogTarget one line at a time. LogPrintf and LogDevice drop text below
// the threshold, copy the rest into a local buffer and pass it to Write, which has AddText split
// it. The buffer must be writable and NUL-terminated, because AddText cuts it in place.
void LogWriter::SetLevel(int level, bool autoSelect) {
    m_level = level > 10 ? 10 : level;
    m_autoSelect = autoSelect;
}

int LogWriter::LogPrintf(int level, const char* format, ...) {
    // Unsigned on purpose: a negative level passes every threshold.
    if (static_cast<std::uint32_t>(level) < static_cast<std::uint32_t>(m_level)) return 0;
    char buffer[BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    const int wanted = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text needed, or a negative value on error: 300
    // becomes 255, -1 becomes 0.
    const int length = std::clamp(wanted, 0, BUFFER_SIZE - 1);
    return Write(level, LOG_NO_DEVICE, buffer, length);
}

int LogWriter::LogDevice(int level, int deviceTag, std::string_view text) {
    if (static_cast<std::uint32_t>(level) < static_cast<std::uint32_t>(m_level)) return 0;
    char buffer[BUFFER_SIZE];
    const std::size_t length = std::min<std::size_t>(text.size(), BUFFER_SIZE - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return Write(level, deviceTag, buffer, static_cast<int>(length));
}

int LogWriter::Write(int level, int deviceTag, char* buffer, int length) {
    const int index = AddText(buffer, deviceTag);
    if (m_autoSelect) m_target.SetCurSel(index);
    // Comes last, so the line is already in the target when the process ends.
    if (level < 0) m_target.Terminate(level);
    return length;
}

int LogWriter::AddText(char* text, int deviceTag) {
    char* piece = text;
    for (;;) {
        char* end = std::strchr(piece, '\r');
        if (end == nullptr) end = std::strchr(piece, '\n');
        char* rest = nullptr;
        if (end != nullptr) {
            *end = '\0';
            rest = end + 1;
        }
        const int result = m_target.AddString(piece, deviceTag);
        if (result >= 0) m_target.UpdateExtent(piece);
        if (rest == nullptr) return result;
        if (*rest == '\r' || *rest == '\n') ++rest;
        // Text that ends in a line end adds no empty last line: "a\r\nb\r\n" gives "a" and "b".
        // Empty text still adds one empty line, since AddString runs before this test.
        if (*rest == '\0') return result;
        piece = rest;
    }
}

}  // namespace quorvane
