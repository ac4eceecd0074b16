// SPDX-License-Identifier: MIT
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvane {

struct MetricLabel {
    std::string_view name;
    std::string_view value;  // UTF-8; see AppendLabelValue for bytes that are not
};

// The Prometheus text exposition format (0.0.4), written family by family: HELP and TYPE, then
// the family's samples. Names are the caller's and must follow the format's rules.
class MetricsText {
public:
    enum class Type { Gauge, Counter };

    void Family(std::string_view name, std::string_view help, Type type);
    void Sample(std::string_view name, std::initializer_list<MetricLabel> labels, double value);
    // A sample whose labels the caller appends itself with AppendLabel.
    void BeginSample(std::string_view name);
    void AppendLabel(MetricLabel label);
    void EndSample(double value);

    const std::string& Text() const { return m_text; }
    std::string Take() { return std::move(m_text); }
    void Reserve(std::size_t bytes) { m_text.reserve(bytes); }

private:
    std::string m_text;
    bool m_firstLabel = true;
};

// A label value as the format wants it inside its quotes: backslash, double quote and line feed
// escaped (\\, \", \n); every other character as it is. The output stays valid UTF-8: a byte
// that does not belong to a well-formed UTF-8 sequence is written as U+FFFD. Board texts are
// ISO-8859-1 and reach here converted to UTF-8, so none of their bytes is lost.
void AppendLabelValue(std::string& out, std::string_view utf8);

// A sample value: whole numbers without a fraction, others in the shortest form that reads
// back the same; NaN, +Inf and -Inf as the format spells them.
void AppendSampleValue(std::string& out, double value);

}  // namespace quorvane
