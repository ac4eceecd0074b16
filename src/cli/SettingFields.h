// SPDX-License-Identifier: MIT
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/wire/ConfigurationCommand.h"

namespace quorvane::cli {

// How a rescan holds a field against the board.
enum class Verification {
    Always,
    // With DHCP on a board reports the address its server gave it, not the static one it keeps:
    // the field counts only where the user asked for it.
    UnlessLeased,
};

// One setting a configuration command carries, as configure's option and a plan's column. A
// value reaches apply only once check has passed it. Settings are compared as shown, so that a
// difference printed is the difference found.
struct SettingField {
    const char* option;  // configure's option: "--ip"
    const char* key;     // the JSON key of the board's field and the plan's column: "ip_address"
    const char* help;
    const char* typeName;  // the value's name in the help
    CLI::Validator (*check)();
    void (*apply)(const std::string& value, ConfigSettings& settings);
    const char* label;
    std::string (*shown)(const ConfigSettings& settings);
    Verification verification = Verification::Always;
    bool movesBoard = false;  // a new value may take the board beyond the broadcast's reach
};

// Every field, in the order of configure's options.
std::span<const SettingField> SettingFields();
// The field under this JSON key, or nothing.
const SettingField* FieldByKey(std::string_view key);

// Why value is not acceptable for field, or nothing: the field's own check.
std::optional<std::string> CheckValue(const SettingField& field, std::string value);

// Values given for some fields, one per field in table order.
using GivenValues = std::vector<std::optional<std::string>>;

// settings with every given value applied; the values must have passed their checks.
ConfigSettings ApplyGiven(const GivenValues& given, ConfigSettings settings);

struct SettingDifference {
    const SettingField* field;
    std::string before;
    std::string after;
};

// The fields, of those named, in which b differs from a, as shown.
std::vector<SettingDifference> CompareSettings(const ConfigSettings& a, const ConfigSettings& b,
                                               const std::vector<const SettingField*>& fields);
std::vector<const SettingField*> AllSettingFields();
// The fields a rescan holds against the board after given was sent with DHCP as dhcp, those
// checked always first.
std::vector<const SettingField*> CheckedFields(const GivenValues& given, bool dhcp);
// Whether a value was given for a field that a DHCP lease hides (an address).
bool AnyLeasedGiven(const GivenValues& given);
bool AnyMovingGiven(const GivenValues& given);

// Why wanted cannot be sent to a board that has current, or nothing: with DHCP off a board must
// hold an address, and not 0.0.0.0 or the limited broadcast. An address the board already holds
// with DHCP off stands.
std::optional<std::string> UnsendableAddress(const ConfigSettings& current,
                                             const ConfigSettings& wanted);

}  // namespace quorvane::cli
