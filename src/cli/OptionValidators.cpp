// SPDX-License-Identifier: MIT
#include "cli/OptionValidators.h"

#include <algorithm>
#include <cmath>

#include "core/wire/ConfigurationCommand.h"
#include "core/wire/DecimalNumber.h"
#include "core/wire/Ipv4.h"
#include "core/wire/TextField.h"

namespace quorvane::cli {

namespace {

// Builds the CLI11 checks of the commands' option values and turns accepted seconds into a
// Duration. The function inside a validator returns an empty text for a value that passes and the
// reason for one that does not, with its limits or examples captured when the validator is built.
// The value itself is left as it was typed, so a command parses it again later, and SecondsOf
// depends on the check having passed first.
constexpr double MAX_SECONDS = 3600;

// The lambda keeps the pointer and not the characters, so example must outlive the validator.
CLI::Validator Ipv4ValidatorWith(const char* example) {
    return CLI::Validator(
        [example](std::string& value) -> std::string {
            if (ParseIpv4(value)) return {};
            return NotAnIpv4Text(value, example);
        },
        "IPV4");
}

// "600", "2.5": the shortest text of a bound.
std::string BoundText(double bound) {
    // std::to_string writes six decimals, so 2.5 comes as "2.500000" and 600 as "600.000000". The
    // erase stops at the decimal point at the latest, which keeps the zeros of "600"; the point
    // left over is then dropped.
    std::string text = std::to_string(bound);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

CLI::Validator Ipv4Validator() { return Ipv4ValidatorWith(ADDRESS_EXAMPLE); }

CLI::Validator BroadcastValidator() { return Ipv4ValidatorWith(BROADCAST_EXAMPLE); }

CLI::Validator MacValidator() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            if (ParseMac(value)) return {};
            return "'" + value + "' is not a MAC address (six hex pairs joined by - or :)";
        },
        "MAC");
}

CLI::Validator DecimalValidator(unsigned long long least, unsigned long long most) {
    return CLI::Validator(
        [least, most](std::string& value) -> std::string {
            // ParseDecimal is given the upper limit; the lower one is compared here. Both failures
            // share one message, as it names the whole range.
            const auto number = ParseDecimal(value, most);
            if (number && *number >= least) return {};
            return "'" + value + "' is not a decimal number from " + std::to_string(least) +
                   " to " + std::to_string(most);
        },
        "NUMBER");
}

CLI::Validator SecondsValidator() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            const auto seconds = ParseDecimalSeconds(value);
            if (!seconds) return "'" + value + "' is not a number of seconds (decimal, e.g. 2.5)";
            if (*seconds <= 0 || *seconds > MAX_SECONDS) {
                return "'" + value + "' is out of range: give more than 0 and at most 3600 seconds";
            }
            return {};
        },
        "SECONDS");
}

CLI::Validator SecondsValidator(double least, double most) {
    return CLI::Validator(
        [least, most](std::string& value) -> std::string {
            const auto seconds = ParseDecimalSeconds(value);
            if (!seconds) return "'" + value + "' is not a number of seconds (decimal, e.g. 2.5)";
            // Both bounds pass here, so a least of 0 admits "0", unlike the overload without
            // arguments.
            if (*seconds < least || *seconds > most) {
                return "'" + value + "' is out of range: give " + BoundText(least) + " to " +
                       BoundText(most) + " seconds";
            }
            return {};
        },
        "SECONDS");
}

CLI::Validator ExpectOneValidator() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            const auto number = ParseDecimal(value, 1);
            if (number && *number == 1) return {};
            return "'" + value + "': a command about one board can only expect 1";
        },
        "1");
}

CLI::Validator OneOfValidator(std::vector<std::string> choices, std::string list) {
    return CLI::Validator(
        [choices = std::move(choices), list = std::move(list)](std::string& value) -> std::string {
            if (std::find(choices.begin(), choices.end(), value) != choices.end()) return {};
            return "'" + value + "' is not one of " + list;
        },
        "");
}

CLI::Validator NameValidator() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            std::string latin1;
            // A failed conversion has two possible causes, and the second reading below serves
            // only to pick the message.
            if (!Utf8ToLatin1(value, latin1)) {
                // Bytes of another encoding are not characters outside ISO-8859-1.
                std::string ignored;
                if (ReadDisplayed(value, ignored) == DisplayedText::NotUtf8) {
                    return "the device name is not UTF-8 text";
                }
                return "the device name holds a character outside ISO-8859-1";
            }
            // The name is checked in its ISO-8859-1 form, where a character is one byte: an e with
            // an acute accent counts once, though it takes two bytes in UTF-8.
            if (const auto why = CheckDeviceName(latin1)) return *why;
            return {};
        },
        "TEXT");
}

Duration SecondsOf(const std::string& seconds, bool zeroAllowed) {
    // The parse result is used untested, so the text must have passed a seconds validator. "2.5"
    // gives 2500; "0.0004" rounds to 0 and becomes 1 ms unless zero is allowed.
    const auto ms = static_cast<long long>(std::llround(*ParseDecimalSeconds(seconds) * 1000.0));
    return Duration{zeroAllowed ? ms : std::max(ms, 1LL)};
}

}  // namespace quorvane::cli
