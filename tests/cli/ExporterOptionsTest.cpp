// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "cli/ExporterCommand.h"
#include "cli/ListenAddress.h"

namespace quorvane::cli {
namespace {

TEST(ExporterOptions, ListenAddressIsFourDottedNumbersAndAPortFromOne) {
    const auto parsed = ParseListenAddress("0.0.0.0:9817");
    ASSERT_TRUE(parsed);
    // The wildcard address is numerically zero, so success shows in the optional, not in a nonzero
    // address.
    EXPECT_EQ(parsed->address, 0u);
    EXPECT_EQ(parsed->port, 9817);
    EXPECT_EQ(ParseListenAddress("127.0.0.1:65535")->Text(), "127.0.0.1:65535");
    for (const char* bad :
         {"nonsense", "127.0.0.1", "127.0.0.1:", ":9817", "127.0.0.1:0", "127.0.0.1:65536",
          "127.0.0.1:+80", "127.0.0.1:0x50", "localhost:9817", "[::1]:9817", "127.0.0.1:9817 "}) {
        EXPECT_FALSE(ParseListenAddress(bad)) << bad;
    }
}

TEST(ExporterOptions, SpansAreSecondsOrANumberWithAUnit) {
    // Expected values are milliseconds: "1.5d" is 1.5 × 86,400,000 = 129,600,000, and a bare
    // number counts as seconds.
    const std::pair<const char*, long long> good[] = {
        {"30", 30'000},      {"0.5", 500},          {"90s", 90'000}, {"2m", 120'000},
        {"24h", 86'400'000}, {"1.5d", 129'600'000}, {"0.001", 1},
    };
    for (const auto& [text, ms] : good) {
        const auto span = ParseSpan(text);
        ASSERT_TRUE(span) << text;
        EXPECT_EQ(span->count(), ms) << text;
    }
    // "nan", "1e3" and "0x10" are forms strtod would accept. "0.0001" is 0.1 ms, less than one
    // whole millisecond, and the last entry is about 8.6e21 ms, beyond a 64-bit count.
    for (const char* bad : {"", "0", "0s", "nan", "inf", "-5", "1e3", "h", "5w", "0x10", " 5",
                            "0.0001", "99999999999999d"}) {
        EXPECT_FALSE(ParseSpan(bad)) << bad;
    }
}

}  // namespace
}  // namespace quorvane::cli
