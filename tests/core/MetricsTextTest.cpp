// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/metrics/BridgeMetrics.h"
#include "core/metrics/MetricsText.h"

namespace quorvane {
namespace {

// What the format requires inside a label's quotes, and what keeps the output valid UTF-8.
TEST(MetricsText, LabelValuesEscapeWhatTheFormatRequiresAndStayValidUtf8) {
    // in and out are std::string rather than C strings so that a row can hold a NUL byte, given
    // with an explicit length.
    struct Row {
        const char* name;
        std::string in;
        std::string out;
    };
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character. Each byte of an invalid
    // sequence gets its own: E2 82 cut short gives two, a three-byte surrogate gives three. A
    // quote that interrupts a sequence is not swallowed; C3 is replaced and the quote is still
    // escaped.
    const Row rows[] = {
        {"Plain", "Line 3 press", "Line 3 press"},
        {"Backslash", "C:\\boards", "C:\\\\boards"},
        {"DoubleQuote", "the \"north\" hall", "the \\\"north\\\" hall"},
        {"LineFeed", "one\ntwo", "one\\ntwo"},
        {"OtherControlBytesAsTheyAre", "tab\there\r", "tab\there\r"},
        {"NulKept", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"Utf8OfTwoThreeAndFourBytes", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\x8C",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\x8C"},
        {"LoneLatin1Byte", "caf\xE9", "caf\xEF\xBF\xBD"},
        {"SequenceCutShort", "x\xE2\x82", "x\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"SequenceCutByAQuote", "\xC3\"", "\xEF\xBF\xBD\\\""},
        {"Overlong", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"Surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"PastU10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"Empty", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // AppendLabelValue adds to the string it is given, so each row starts from an empty one.
        std::string out;
        AppendLabelValue(out, row.in);
        EXPECT_EQ(out, row.out);
    }
}

TEST(MetricsText, SampleValuesAreWholeNumbersOrTheShortestExactForm) {
    // Whole numbers carry no decimal point, and 1766737105.25 keeps every digit, which the usual
    // six significant digits of stream output would lose. The non-finite values are spelled as the
    // metrics text format wants them, with a sign on both infinities.
    const std::pair<double, const char*> rows[] = {
        {0, "0"},
        {1, "1"},
        {-3, "-3"},
        {65536, "65536"},
        {115200, "115200"},
        {1.5, "1.5"},
        {0.000125, "0.000125"},
        {1766737105.25, "1766737105.25"},
        {1e300, "1e+300"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "+Inf"},
        {-std::numeric_limits<double>::infinity(), "-Inf"},
    };
    for (const auto& [value, text] : rows) {
        std::string out;
        AppendSampleValue(out, value);
        EXPECT_EQ(out, text) << value;
    }
}

TEST(MetricsText, AFamilyIsItsHelpAndTypeThenItsSamples) {
    MetricsText m;
    // The help text holds a line feed and a single backslash; both must come out escaped, since a
    // raw line feed would end the HELP line early.
    m.Family("quorvane_board_up", "1 when up.\nA second line \\ here", MetricsText::Type::Gauge);
    m.Sample("quorvane_board_up", {{"mac", "00-0A-1B-2C-3D-4E"}}, 1);
    // Builds a sample piece by piece, and the result has the same shape as one from Sample():
    // braces around the labels and a comma between them. No Family() call precedes this name, so
    // no HELP or TYPE line appears for it.
    m.BeginSample("quorvane_board_info");
    m.AppendLabel({"mac", "00-0A-1B-2C-3D-4F"});
    m.AppendLabel({"device_name", "a\"b"});
    m.EndSample(1);
    m.Family("quorvane_scans_total", "Scans.", MetricsText::Type::Counter);
    // An empty label list leaves the braces out altogether.
    m.Sample("quorvane_scans_total", {}, 12);
    EXPECT_EQ(m.Text(),
              "# HELP quorvane_board_up 1 when up.\\nA second line \\\\ here\n"
              "# TYPE quorvane_board_up gauge\n"
              "quorvane_board_up{mac=\"00-0A-1B-2C-3D-4E\"} 1\n"
              "quorvane_board_info{mac=\"00-0A-1B-2C-3D-4F\",device_name=\"a\\\"b\"} 1\n"
              "# HELP quorvane_scans_total Scans.\n"
              "# TYPE quorvane_scans_total counter\n"
              "quorvane_scans_total 12\n");
}

TEST(BridgeMetrics, EachCounterIsOneFamilyLabelledByTheBoardsMac) {
    BridgeCounters counters;
    counters.connected = true;
    counters.reconnects = 2;
    counters.rxBytes = 1024;
    counters.txBytes = 7;
    // 65537 does not fit in 16 bits; a counter narrowed to that width would show 1 instead.
    counters.droppedBytes = 65537;
    const std::string text = RenderBridgeMetrics("02-5E-00-00-00-02", counters);
    // Each expected piece ends in a line feed, so a value of 7 cannot match the start of a longer
    // number. Where the TYPE line is included, the sample has to follow it directly.
    for (const char* line : {
             "# TYPE quorvane_tty_connected gauge\nquorvane_tty_connected{mac=\"02-5E-00-00-00-02\"} 1\n",
             "# TYPE quorvane_tty_reconnects_total counter\n"
             "quorvane_tty_reconnects_total{mac=\"02-5E-00-00-00-02\"} 2\n",
             "quorvane_tty_rx_bytes_total{mac=\"02-5E-00-00-00-02\"} 1024\n",
             "quorvane_tty_tx_bytes_total{mac=\"02-5E-00-00-00-02\"} 7\n",
             "quorvane_tty_dropped_bytes_total{mac=\"02-5E-00-00-00-02\"} 65537\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
    }
    // A lost connection must still give a sample, with value 0, rather than make the line
    // disappear.
    counters.connected = false;
    EXPECT_NE(RenderBridgeMetrics("02-5E-00-00-00-02", counters)
                  .find("quorvane_tty_connected{mac=\"02-5E-00-00-00-02\"} 0\n"),
              std::string::npos);
}

}  // namespace
}  // namespace quorvane
