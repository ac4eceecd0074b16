// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// JSON text written straight into a buffer, byte for byte as the JSON library's dump(2) lays it
// out, for writers too fast to build the library's objects first. Nothing here knows a board.

// Whether text is UTF-8 as JSON's writer accepts it: no overlong form, no surrogate, nothing
// past U+10FFFF.
bool IsUtf8(std::string_view text);

// A UTF-8 text as a JSON string, quotes included.
void AppendJsonString(std::string& out, std::string_view utf8);
// A fixed-width ISO-8859-1 field (up to its first NUL) as a JSON string of its characters.
void AppendJsonLatin1(std::string& out, const char* field, std::size_t width);

// The key of one member on a line of its own: indent, "key": .
void AppendJsonKey(std::string& out, std::size_t indent, std::string_view key);
// An array of UTF-8 texts whose opening bracket sits on a line indented by indent.
void AppendJsonTextList(std::string& out, std::size_t indent,
                        const std::vector<std::string>& items);

// Each line of a dumped value, indented to sit inside an enclosing document.
std::string IndentedJson(const std::string& text, std::size_t by);

}  // namespace quorvane
