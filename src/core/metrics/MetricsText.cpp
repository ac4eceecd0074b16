// SPDX-License-Identifier: MIT
#include "core/metrics/MetricsText.h"

#include <charconv>
#include <cmath>

namespace quorvane {

namespace {

// The length of the well-formed UTF-8 sequence at the start of s, or 0 when it is not one
// (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t Utf8SequenceLength(std::string_view s) {
    const auto byte = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // Reads the first byte unchecked, so s must not be empty; the loop in AppendLabelValue sees to
    // that.
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // C0 and C1 could only start overlong forms, so two-byte leads begin at C2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 followed by less than A0 would be overlong, and ED followed by more than 9F a
        // surrogate: ED A0 80 would be U+D800 and is refused.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (s.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

void AppendHelp(std::string& out, std::string_view help) {
    // Help text stands outside quotes, so a double quote needs no escape here, unlike in a label
    // value.
    for (const char c : help) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
}

}  // namespace

void AppendLabelValue(std::string& out, std::string_view utf8) {
    while (!utf8.empty()) {
        const char c = utf8.front();
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            const std::size_t length = Utf8SequenceLength(utf8);
            if (length == 0) {
                out += "\xEF\xBF\xBD";
                // Only one byte is skipped, so that a good character right after a broken sequence
                // survives: E2 82 41 becomes U+FFFD twice, then A.
                utf8.remove_prefix(1);
                continue;
            }
            out.append(utf8.data(), length);
            utf8.remove_prefix(length);
            continue;
        }
        utf8.remove_prefix(1);
    }
}

void AppendSampleValue(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "+Inf" : "-Inf";
        return;
    }
    char text[32];
    std::to_chars_result done{};
    // Below 1e15 a whole double converts to long long exactly. This keeps 1000000 written in full,
    // where the shortest double form would be 1e+06.
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        done = std::to_chars(text, text + sizeof text, static_cast<long long>(value));
    } else {
        done = std::to_chars(text, text + sizeof text, value);
    }
    // to_chars writes no terminating null, so the end of the text comes from done.ptr.
    out.append(text, done.ptr);
}

void MetricsText::Family(std::string_view name, std::string_view help, Type type) {
    m_text += "# HELP ";
    m_text += name;
    m_text += ' ';
    AppendHelp(m_text, help);
    m_text += "\n# TYPE ";
    m_text += name;
    m_text += type == Type::Counter ? " counter\n" : " gauge\n";
}

void MetricsText::Sample(std::string_view name, std::initializer_list<MetricLabel> labels,
                         double value) {
    BeginSample(name);
    for (const MetricLabel& label : labels) AppendLabel(label);
    EndSample(value);
}

void MetricsText::BeginSample(std::string_view name) {
    m_text += name;
    // Still true at EndSample when no label was appended; the sample then gets no braces at all,
    // as in "name 1".
    m_firstLabel = true;
}

void MetricsText::AppendLabel(MetricLabel label) {
    m_text += m_firstLabel ? '{' : ',';
    m_firstLabel = false;
    m_text += label.name;
    m_text += "=\"";
    AppendLabelValue(m_text, label.value);
    m_text += '"';
}

void MetricsText::EndSample(double value) {
    if (!m_firstLabel) m_text += '}';
    m_text += ' ';
    AppendSampleValue(m_text, value);
    m_text += '\n';
}

}  // namespace quorvane
