// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/discovery/BoardWatch.h"
#include "core/wire/BoardRecord.h"

namespace quorvane {

// What a field's value is, for readers that treat kinds alike (a metric takes the numbers).
enum class BoardFieldKind {
    Mac,       // "00-0A-1B-2C-3D-4E"
    Number,    // a whole number; baud is null for a code outside the table
    Text,      // a text of the board's, escaped wherever it is shown
    Address,   // dotted IPv4
    Flag,      // true or false
    Switches,  // the four DIP switches, DSW1 first
};

// One field of a board's record as every writer shows it: JSON, CSV, the command line's table.
struct BoardField {
    std::string_view key;  // the JSON key and CSV column: "device_name"
    BoardFieldKind kind;
    // The text form, as a CSV cell holds it before RFC 4180 quoting: texts escaped as the table
    // shows them, DSW as "On;Off;On;Off", nothing for a null.
    void (*appendText)(std::string& out, const BoardRecord& record);
    // The JSON form, byte for byte as JSON's writer lays the value out with an indent of 2 when
    // its member's line is indented by indent.
    void (*appendJson)(std::string& out, const BoardRecord& record, std::size_t indent);
    // The same value built as the JSON library's, for documents made of objects.
    nlohmann::ordered_json (*json)(const BoardRecord& record);
    // The command line's table: its column's heading and place (from 0), and its cell where
    // that differs from the text form ("Enabled" for DHCP). No heading: the table leaves it out.
    const char* heading = nullptr;
    int column = -1;
    std::string (*shown)(const BoardRecord& record) = nullptr;
};

// The record's fields in the order of the JSON and CSV forms. A scan's board adds its
// interfaces and warnings after them (INTERFACES_KEY, WARNINGS_KEY).
const std::vector<BoardField>& BoardFields();
// The field under this key, or nothing.
const BoardField* BoardFieldByKey(std::string_view key);
// The fields the table shows, in its column order.
const std::vector<const BoardField*>& TableFields();

// A field's text form and table cell as strings.
std::string FieldText(const BoardField& field, const BoardRecord& record);
std::string TableCell(const BoardField& field, const BoardRecord& record);

// The fields in which after differs from before, in table order, as their JSON values: what a
// watch reports (BoardWatch's CompareFields).
std::vector<FieldChange> ChangedFields(const BoardRecord& before, const BoardRecord& after);

inline constexpr std::string_view MAC_KEY = "mac";
inline constexpr std::string_view SERIAL_NUMBER_KEY = "serial_number";
inline constexpr std::string_view INTERFACES_KEY = "interfaces";
inline constexpr std::string_view WARNINGS_KEY = "warnings";

}  // namespace quorvane
