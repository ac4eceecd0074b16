// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvane {

// The bytes of a fixed-width text field up to its first NUL or its end: at most width bytes,
// never more, whether or not a NUL is present.
std::string FieldBytes(const char* field, std::size_t width);

// ISO-8859-1 bytes as UTF-8, each byte one character.
std::string Latin1ToUtf8(std::string_view bytes);

// UTF-8 text back to ISO-8859-1; nothing when a character lies outside U+0000..U+00FF or the
// text is not valid UTF-8.
bool Utf8ToLatin1(std::string_view utf8, std::string& latin1);

// A board's text made safe to show on one line: control bytes (0x00-0x1F, 0x7F-0x9F) and the
// backslash are escaped as \xNN and \\, every other byte is its ISO-8859-1 character (UTF-8).
// A hostile name can then neither split a log line, shift its tab-separated columns nor forge
// another line.
std::string EscapeForDisplay(std::string_view bytes);

// How a text written as EscapeForDisplay writes one reads back.
enum class DisplayedText { Read, NotUtf8, OutsideLatin1 };

// The inverse of EscapeForDisplay: in UTF-8 text, \\ is a backslash, \xNN (two hex digits,
// either case) the byte NN, and every other character its ISO-8859-1 byte; a backslash that
// starts neither stays a backslash. latin1 is set only when the result is Read. A scan's CSV
// read back then gives the board's bytes exactly.
DisplayedText ReadDisplayed(std::string_view utf8, std::string& latin1);

// Text that is already UTF-8 (a JSON value, an interface name, a warning) shown as a board's
// text is: a character up to U+00FF exactly as EscapeForDisplay shows that byte, any other
// character as it is, and a byte that is not part of valid UTF-8 as \xNN.
std::string EscapeUtf8ForDisplay(std::string_view utf8);

// A fixed-width field of a board as it is shown: FieldBytes, escaped for display.
std::string ShownField(const char* field, std::size_t width);
// ShownField's text appended to out, for writers of many boards.
void AppendShownField(std::string& out, const char* field, std::size_t width);

// Printable ISO-8859-1: 0x20-0x7E and 0xA0-0xFF.
bool IsPrintableLatin1(unsigned char c);

}  // namespace quorvane
