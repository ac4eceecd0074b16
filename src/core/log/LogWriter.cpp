// SPDX-License-Identifier: MIT
#include "core/log/LogWriter.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace quorvane {

namespace {

// Filters log text by level and hands it to a sink line by line. LogPrintf and Log each test the
// threshold, fill a buffer of fixed size and call Write, which lets AddText split the buffer and
// then reports a negative level to the handler. AddText itself tests no threshold.
constexpr LogLevel HIGHEST_THRESHOLD{10};

}  // namespace

void LogWriter::SetLevel(LogLevel threshold) {
    // This comparison is signed, so a negative threshold is kept; Passes then reads -1 as
    // 4294967295, which drops levels such as Note and Shown.
    m_level = threshold > HIGHEST_THRESHOLD ? HIGHEST_THRESHOLD : threshold;
}

bool LogWriter::Passes(LogLevel level) const {
    // Unsigned on purpose: a negative level passes every threshold.
    return static_cast<std::uint32_t>(level) >= static_cast<std::uint32_t>(m_level);
}

int LogWriter::LogPrintf(LogLevel level, const char* format, ...) {
    if (!Passes(level)) return 0;
    char buffer[BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    const int wanted = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the length it wanted, or a negative value on failure: 300 becomes 255, -1
    // becomes 0.
    const int length = std::clamp(wanted, 0, BUFFER_SIZE - 1);
    return Write(level, std::nullopt, buffer, length);
}

int LogWriter::Log(LogLevel level, std::string_view text, std::optional<int> board) {
    if (!Passes(level)) return 0;
    char buffer[BUFFER_SIZE];
    // One byte stays free for the NUL, which a string_view need not have and AddText's strchr
    // needs.
    const std::size_t length = std::min<std::size_t>(text.size(), BUFFER_SIZE - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return Write(level, board, buffer, static_cast<int>(length));
}

int LogWriter::Write(LogLevel level, std::optional<int> board, char* buffer, int length) {
    AddText(buffer, level, board);
    // Comes after the text is added, since the handler may end the process.
    if (static_cast<int>(level) < 0 && m_onTerminate) m_onTerminate(static_cast<int>(level));
    return length;
}

int LogWriter::AddText(char* text, LogLevel level, std::optional<int> board) {
    char* piece = text;
    for (;;) {
        char* end = std::strchr(piece, '\r');
        if (end == nullptr) end = std::strchr(piece, '\n');
        char* rest = nullptr;
        if (end != nullptr) {
            *end = '\0';
            rest = end + 1;
        }
        const int result = m_sink.AddLine(level, piece, board);
        if (rest == nullptr) return result;
        // Takes the LF of a CR LF pair, so "a\r\nb" adds a and b with no empty line between them.
        if (*rest == '\r' || *rest == '\n') ++rest;
        // A line end that closes the text adds no empty piece.
        if (*rest == '\0') return result;
        piece = rest;
    }
}

}  // namespace quorvane
