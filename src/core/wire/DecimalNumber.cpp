// SPDX-License-Identifier: MIT
#include "core/wire/DecimalNumber.h"

#include <algorithm>

namespace quorvane {

namespace {

// Reads unsigned decimal text strictly, testing that the text is non-empty and all digits before
// adding up a value. The seconds parser uses the integer parser for the part before the dot and
// the same digit test for the part after it.
bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<unsigned long long> ParseDecimal(std::string_view text, unsigned long long max) {
    if (!AllDigits(text)) return std::nullopt;
    unsigned long long value = 0;
    for (char c : text) {
        const unsigned digit = static_cast<unsigned>(c - '0');
        if (value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<double> ParseDecimalSeconds(std::string_view text) {
    const std::size_t dot = text.find('.');
    // Without a dot, find returns npos and substr takes the whole text.
    const auto whole = ParseDecimal(text.substr(0, dot), 1'000'000'000'000ULL);
    if (!whole) return std::nullopt;
    double seconds = static_cast<double>(*whole);
    if (dot == std::string_view::npos) return seconds;
    const std::string_view fraction = text.substr(dot + 1);
    // Both sides of the dot need digits: "5." fails here and ".5" failed above.
    if (!AllDigits(fraction)) return std::nullopt;
    double scale = 0.1;
    for (char c : fraction) {
        // For "0.25" this adds 2 * 0.1, then 5 * 0.01.
        seconds += (c - '0') * scale;
        scale /= 10;
    }
    return seconds;
}

}  // namespace quorvane
