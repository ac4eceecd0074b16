// SPDX-License-Identifier: MIT
#include "core/formats/JsonText.h"

#include <cstring>

namespace quorvane {

namespace {

// Appends pieces of JSON to a string the caller owns; the caller supplies the braces and the
// commas between members. The two string writers share this test and AppendJsonEscaped, and differ
// in how they treat bytes from 0x80 up: AppendJsonString copies them, AppendJsonLatin1 converts
// them to UTF-8. No writer calls IsUtf8, so text of unknown encoding must be checked before it is
// passed in.
bool NeedsJsonEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// The escape JSON's writer uses for a byte that needs one (see NeedsJsonEscape).
void AppendJsonEscaped(std::string& out, unsigned char c) {
    static constexpr char HEX[] = "0123456789abcdef";
    const char* named = c == '"'    ? "\\\""
                        : c == '\\' ? "\\\\"
                        : c == '\b' ? "\\b"
                        : c == '\f' ? "\\f"
                        : c == '\n' ? "\\n"
                        : c == '\r' ? "\\r"
                        : c == '\t' ? "\\t"
                                    : nullptr;
    if (named) {
        out += named;
        return;
    }
    out += "\\u00";
    out += HEX[c >> 4];
    out += HEX[c & 0x0F];
}

}  // namespace

bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            // A lower second byte after 0xE0 would spell a character that fits in two bytes; a
            // higher one after 0xED would give a surrogate.
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;
            // F4 90 80 80 would be U+110000, one past the last code point.
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // Checked before the continuation bytes are read, so a sequence cut off at the end is
        // refused without reading past the text.
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
        }
        i += length;
    }
    return true;
}

void AppendJsonString(std::string& out, std::string_view utf8) {
    out += '"';
    std::size_t plain = 0;  // the start of the run of bytes written as they are
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (!NeedsJsonEscape(c)) continue;
        // Plain bytes are copied a run at a time: for a"b this appends a, then the escape, and the
        // tail b follows after the loop.
        out.append(utf8, plain, i - plain);
        AppendJsonEscaped(out, c);
        plain = i + 1;
    }
    // When the last byte was escaped, plain equals the size and this appends nothing.
    out.append(utf8, plain);
    out += '"';
}

void AppendJsonLatin1(std::string& out, const char* field, std::size_t width) {
    out += '"';
    // The width bound comes first because a completely filled field has no NUL to stop at.
    for (std::size_t i = 0; i < width && field[i] != '\0'; ++i) {
        const auto c = static_cast<unsigned char>(field[i]);
        if (NeedsJsonEscape(c)) {
            AppendJsonEscaped(out, c);
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // ISO-8859-1 codes equal Unicode code points, so two bytes are enough: 0xE9 becomes C3
            // A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out += '"';
}

// The key is copied without escaping, so it must hold no quote, backslash or control character.
void AppendJsonKey(std::string& out, std::size_t indent, std::string_view key) {
    // One growth of the buffer for the four pieces: every board writes seventeen keys.
    const std::size_t at = out.size();
    // The 4 counts the opening quote and the three characters after the key: indent 2 and key mac
    // need 2 + 3 + 4 = 9 bytes.
    out.resize(at + indent + key.size() + 4);
    char* p = out.data() + at;
    std::memset(p, ' ', indent);
    p += indent;
    *p++ = '"';
    std::memcpy(p, key.data(), key.size());
    std::memcpy(p + key.size(), "\": ", 3);
}

void AppendJsonTextList(std::string& out, std::size_t indent,
                        const std::vector<std::string>& items) {
    if (items.empty()) {
        out += "[]";
        return;
    }
    out += "[\n";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ",\n";
        out.append(indent + 2, ' ');
        AppendJsonString(out, items[i]);
    }
    out += '\n';
    out.append(indent, ' ');
    out += ']';
}

// Line breaks within JSON strings are escaped, so each one found in a dumped value is layout. The
// first line is padded too, and a text ending in a line break gets padding after it.
std::string IndentedJson(const std::string& text, std::size_t by) {
    const std::string pad(by, ' ');
    std::string out = pad;
    for (char c : text) {
        out += c;
        if (c == '\n') out += pad;
    }
    return out;
}

}  // namespace quorvane
