// SPDX-License-Identifier: MIT
#include "protocol/TextField.h"

#include <cstdio>
#include <cstring>

namespace quorvane {

// Turns fixed-width, possibly unterminated text fields into strings and converts between Latin-1
// and UTF-8. ShownField chains the two display steps: FieldBytes cuts at the first NUL or at the
// full width, then EscapeForDisplay makes the bytes printable. AppendLatin1 is the encoder that
// Latin1ToUtf8 and EscapeForDisplay share.
std::string FieldBytes(const char* field, std::size_t width) {
    const void* nul = std::memchr(field, '\0', width);
    const std::size_t n = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : width;
    return std::string(field, n);
}

namespace {
void AppendLatin1(std::string& out, unsigned char c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else {
        // The top two bits go into the lead byte and the low six into the continuation: 0xE9
        // becomes C3 A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
}  // namespace

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) AppendLatin1(out, static_cast<unsigned char>(ch));
    return out;
}

bool Utf8ToLatin1(std::string_view utf8, std::string& latin1) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            // Leads C2 and C3 cover exactly U+0080 to U+00FF, so the result fits one byte: C3 A9
            // gives 0xE9.
            out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            ++i;
        } else {
            return false;
        }
    }
    // Assigned only on success, so a refused text leaves the caller's string unchanged.
    latin1 = std::move(out);
    return true;
}

std::string ShownField(const char* field, std::size_t width) {
    return EscapeForDisplay(FieldBytes(field, width));
}

bool IsPrintableLatin1(unsigned char c) { return (c >= 0x20 && c <= 0x7E) || c >= 0xA0; }

std::string EscapeForDisplay(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Doubled so that a backslash in the data cannot be read as the start of an escape.
        if (c == '\\') {
            out += "\\\\";
        } else if (!IsPrintableLatin1(c)) {
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            out += esc;
        } else {
            AppendLatin1(out, c);
        }
    }
    return out;
}

}  // namespace quorvane
