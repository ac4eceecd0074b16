// SPDX-License-Identifier: MIT
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "core/network/Clock.h"

namespace quorvane::cli {

// CLI11 validators of the command line's values, each naming what is wrong; the option's name
// comes first in CLI11's message. Every number is plain decimal: "010" is ten, and a sign, a base
// prefix, an exponent, "nan" or "inf" is refused, so no value is read in a way the user did not
// mean. Options that take a number keep it as text and read it with SecondsOf or ParseDecimal
// once the validator has passed it.

CLI::Validator Ipv4Validator();
// The same for where a scan's request goes, with a broadcast for its example.
CLI::Validator BroadcastValidator();
CLI::Validator MacValidator();
// A plain decimal whole number from least to most.
CLI::Validator DecimalValidator(unsigned long long least, unsigned long long most);
// Decimal seconds, more than 0 and at most 3600.
CLI::Validator SecondsValidator();
// Decimal seconds from least to most, both allowed.
CLI::Validator SecondsValidator(double least, double most);
// --expect of a command about one board: 1, the only count it can meet.
CLI::Validator ExpectOneValidator();
// One of choices, named together as list ("table, json or csv") when refused.
CLI::Validator OneOfValidator(std::vector<std::string> choices, std::string list);
// A device name: at most 26 printable ISO-8859-1 characters, given in UTF-8.
CLI::Validator NameValidator();

// Seconds a validator has passed, rounded to the millisecond; at least 1 ms unless zero is
// allowed.
Duration SecondsOf(const std::string& seconds, bool zeroAllowed = false);

}  // namespace quorvane::cli
