// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "core/wire/DecimalNumber.h"

using namespace quorvane;

namespace {

// Runs two strict number parsers over tables of texts, with an empty optional for each text they
// must refuse. Signs, spaces, exponents and hexadecimal are refused, and leading zeros do not mean
// octal: "010" is 10.
TEST(DecimalNumber, WholeNumbersArePlainDecimalDigitsWithinTheLimit) {
    const std::pair<const char*, std::optional<unsigned long long>> cases[] = {
        {"0", 0},       {"80", 80},
        {"010", 10},    {"0065535", 65535},
        {"65536", {}},  {"", {}},
        {"+80", {}},    {"-1", {}},
        {" 80", {}},    {"80 ", {}},
        {"0x1F90", {}}, {"1e3", {}},
        {"8.0", {}},    {"99999999999999999999999", {}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ParseDecimal(text, 65535), expected) << "'" << text << "'";
    }
    // The largest 64-bit value must get through without the overflow check tripping or wrapping.
    EXPECT_EQ(ParseDecimal("18446744073709551615", ~0ULL), ~0ULL) << "the limit itself";
}

TEST(DecimalNumber, SecondsTakeAnOptionalDecimalFraction) {
    // A point needs digits on both sides, so "2." and ".5" are refused.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"5", 5.0},  {"0.25", 0.25}, {"010.5", 10.5}, {"2.", {}}, {".5", {}},
        {"1e3", {}}, {"0x1p2", {}},  {"+1", {}},      {" 1", {}}, {"1.2.3", {}},
        {"inf", {}}, {"nan", {}},    {"", {}},
    };
    for (const auto& [text, expected] : cases) {
        const auto got = ParseDecimalSeconds(text);
        // Stops on a mismatch, so both optionals hold a value when they are compared below.
        ASSERT_EQ(got.has_value(), expected.has_value()) << "'" << text << "'";
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *expected) << "'" << text << "'";
        }
    }
}

}  // namespace
