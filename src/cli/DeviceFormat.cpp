// SPDX-License-Identifier: MIT
#include "cli/DeviceFormat.h"

#include <algorithm>

#include "protocol/DeviceExport.h"
#include "protocol/Ipv4.h"
#include "protocol/TextField.h"

namespace quorvane::cli {

namespace {

// Columns on a terminal: UTF-8 continuation bytes take none.
std::size_t DisplayWidth(const std::string& utf8) {
    // A continuation byte has 10 as its top two bits, so the mask leaves 0x80 for it: "Zürich" is
    // 7 bytes long but counts as 6 columns.
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

std::string FormatTable(const std::vector<EnetPacket>& devices) {
    using Row = std::vector<std::string>;
    // The header is a row like the others, so it is measured with them and is still printed when
    // there are no devices. Its nine cells also set the number of columns: each row added below
    // needs exactly nine, because widths is indexed by a row's own column.
    std::vector<Row> rows = {{"Type", "Serial Number", "MAC Address", "Device Name", "IP Address",
                              "DHCP", "Firmware", "TCP Port", "Baud"}};
    for (const auto& r : devices) {
        rows.push_back({DeviceTypeName(r.deviceType), ShownField(r.serialNumber, ENET_SERIAL_LEN),
                        FormatMac(6, r.mac), ShownField(r.deviceName, ENET_NAME_LEN),
                        AddressToText(r.ipAddress), DhcpStatusText(r.dhcp != 0),
                        FirmwareText(r), std::to_string(r.tcpPort), DecodeBaud(r.baudCode)});
    }
    // Widths are settled over all rows before any text is built, since a later row can still widen
    // a column.
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], DisplayWidth(row[c]));
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // The last cell gets no padding, so no line ends in filler. A 4-column cell in a
            // 13-column one gets 13 - 4 + 2 = 11 spaces; the subtraction cannot wrap, as the width
            // is the maximum over the column.
            if (c + 1 < row.size()) line += std::string(widths[c] - DisplayWidth(row[c]) + 2, ' ');
        }
        text += line + '\n';
    }
    return text;
}

// The option keeps a reference to format, which must outlive the parsing, and writes it only when
// --format is given. The first choice merely names the default in the help text, so the caller has
// to initialise format to match; choices must not be empty.
void AddFormatOption(CLI::App& command, OutputFormat& format, std::vector<std::string> choices) {
    std::string list;
    for (const auto& c : choices) list += (list.empty() ? "" : ", ") + c;
    command
        .add_option_function<std::string>(
            "--format",
            [&format](const std::string& name) {
                // Table takes every name but json and csv; the check below keeps out names that
                // are not in choices.
                format = name == "json" ? OutputFormat::Json
                         : name == "csv" ? OutputFormat::Csv
                                         : OutputFormat::Table;
            },
            "Output format: " + list + " (default " + choices.front() + ")")
        ->type_name("FORMAT")
        ->check(CLI::Validator(
            [choices, list](std::string& value) -> std::string {
                // To CLI11 an empty string means the value passed, and any other text is the error
                // shown.
                if (std::find(choices.begin(), choices.end(), value) != choices.end()) return {};
                return "'" + value + "' is not one of " + list;
            },
            ""));
}

std::string FormatDevices(OutputFormat format, const std::vector<EnetPacket>& devices) {
    switch (format) {
        case OutputFormat::Json:
            return FormatJson(devices);
        case OutputFormat::Csv:
            return FormatCsv(devices);
        case OutputFormat::Table:
            break;
    }
    // Reached for Table, and also for a value outside the enumeration, so the function returns a
    // text in either case.
    return FormatTable(devices);
}

}  // namespace quorvane::cli
