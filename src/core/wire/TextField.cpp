// SPDX-License-Identifier: MIT
#include "core/wire/TextField.h"

#include <cstdio>
#include <cstring>

namespace quorvane {

namespace {

// A field's bytes end at its first NUL or at its width.
std::string_view FieldView(const char* field, std::size_t width) {
    // The search stops at width, so a field filled to its end without a NUL is not read beyond it.
    // The view points into the caller's field and is valid only as long as that is.
    const void* nul = std::memchr(field, '\0', width);
    return {field, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : width};
}

}  // namespace

std::string FieldBytes(const char* field, std::size_t width) {
    return std::string(FieldView(field, width));
}

namespace {
void AppendLatin1(std::string& out, unsigned char c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else {
        // Characters from 0x80 take two bytes: 0xE9 becomes 0xC3 (0xC0 | 3) and 0xA9 (0x80 |
        // 0x29).
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
}  // namespace

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    // No byte grows to more than two, so this reservation is enough for the whole result.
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
            // 0xC3 0xA9 gives 3 << 6 = 0xC0, joined with 0x29 to make 0xE9.
            out += static_cast<char>(((c & 0x03) << 6) |
                                     (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            ++i;
        } else {
            return false;
        }
    }
    // The result is built aside and moved in last, so a refused text leaves the caller's string as
    // it was.
    latin1 = std::move(out);
    return true;
}

std::string ShownField(const char* field, std::size_t width) {
    std::string shown;
    AppendShownField(shown, field, width);
    return shown;
}

bool IsPrintableLatin1(unsigned char c) { return (c >= 0x20 && c <= 0x7E) || c >= 0xA0; }

namespace {

void AppendEscapedForDisplay(std::string& out, std::string_view bytes) {
    for (char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // The backslash is printable but must be doubled, or a name holding the four characters
        // \x41 would look the same as an escaped byte. It is written as \\x41 instead.
        if (c == '\\') {
            out += "\\\\";
        } else if (!IsPrintableLatin1(c)) {
            // Room for the backslash, the x, two hex digits and the closing NUL.
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            out += esc;
        } else {
            AppendLatin1(out, c);
        }
    }
}

}  // namespace

void AppendShownField(std::string& out, const char* field, std::size_t width) {
    const std::string_view bytes = FieldView(field, width);
    out.reserve(out.size() + bytes.size());  // most texts need no escape
    AppendEscapedForDisplay(out, bytes);
}

std::string EscapeForDisplay(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    AppendEscapedForDisplay(out, bytes);
    return out;
}

namespace {

// The length of the valid UTF-8 sequence at the start of text and its character; 0 when the
// first byte does not begin one (a stray continuation, an overlong form, a surrogate, past
// U+10FFFF or cut short).
std::size_t Utf8Sequence(std::string_view text, char32_t& character) {
    // The first byte is read without a size test, so text must not be empty; the callers' loops
    // ensure that by passing only positions before the end.
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        character = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, least = 0x80, character = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, least = 0x800, character = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, least = 0x10000, character = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: 0xE2 0x82 0xAC goes from 0x2 to 0x82 to 0x20AC.
        character = character << 6 | (byte(i) & 0x3F);
    }
    // The lead byte alone does not rule out every bad form: 0xE0 0x80 0x80 decodes to 0, below the
    // least value 0x800, and 0xF4 0x90 0x80 0x80 decodes to 0x110000.
    if (character < least || character > 0x10FFFF) return 0;
    if (character >= 0xD800 && character <= 0xDFFF) return 0;
    return length;
}

void AppendEscapedByte(std::string& out, unsigned char c) {
    char esc[5];
    std::snprintf(esc, sizeof esc, "\\x%02X", c);
    out += esc;
}

}  // namespace

DisplayedText ReadDisplayed(std::string_view utf8, std::string& latin1) {
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        // Both backslashes are consumed together, so in \\x41 the second one cannot start an
        // escape and the text reads back as \x41.
        if (utf8[i] == '\\' && i + 1 < utf8.size() && utf8[i + 1] == '\\') {
            out += '\\';
            i += 2;
            continue;
        }
        // An escape cut short or with a digit that is not hex fails this test, and its backslash
        // is then taken below as an ordinary character.
        if (utf8[i] == '\\' && i + 3 < utf8.size() && utf8[i + 1] == 'x' && hex(utf8[i + 2]) >= 0 &&
            hex(utf8[i + 3]) >= 0) {
            // \xE9 gives 14 << 4 | 9 = 0xE9.
            out += static_cast<char>(hex(utf8[i + 2]) << 4 | hex(utf8[i + 3]));
            i += 4;
            continue;
        }
        char32_t character = 0;
        const std::size_t length = Utf8Sequence(utf8.substr(i), character);
        if (length == 0) return DisplayedText::NotUtf8;
        if (character > 0xFF) return DisplayedText::OutsideLatin1;
        out += static_cast<char>(character);
        i += length;
    }
    // Reached only when the whole text was read, so latin1 is unchanged on both failures.
    latin1 = std::move(out);
    return DisplayedText::Read;
}

std::string EscapeUtf8ForDisplay(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t character = 0;
        const std::size_t length = Utf8Sequence(utf8.substr(i), character);
        if (length == 0) {
            AppendEscapedByte(out, static_cast<unsigned char>(utf8[i]));
            // Only one byte is skipped after a failure, so a valid character right behind a stray
            // byte is still recognised.
            ++i;
            continue;
        }
        if (character <= 0xFF) {
            // The character is narrowed to its single byte and goes through the same escaping as a
            // board's text: U+0009 becomes \x09, while U+00E9 comes out as the same two UTF-8
            // bytes.
            out += EscapeForDisplay(std::string(1, static_cast<char>(character)));
        } else {
            out.append(utf8.substr(i, length));
        }
        i += length;
    }
    return out;
}

}  // namespace quorvane
