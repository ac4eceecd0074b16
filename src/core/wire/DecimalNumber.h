// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string_view>

namespace quorvane {

// A whole number written in plain decimal digits, at most max: leading zeros are allowed and
// still decimal ("010" is 10). A sign, a space, a base prefix ("0x1F") or an exponent ("1e3")
// is refused, so that no value is read in a base the user did not mean.
std::optional<unsigned long long> ParseDecimal(std::string_view text, unsigned long long max);

// Seconds as decimal digits with an optional fraction ("5", "0.25", "010.5"); the same
// refusals, and no hex float.
std::optional<double> ParseDecimalSeconds(std::string_view text);

}  // namespace quorvane
