// SPDX-License-Identifier: MIT
#include "core/formats/BoardInformation.h"

#include "core/wire/Ipv4.h"
#include "core/wire/TextField.h"

namespace quorvane {

namespace {

// Turns one board entry into label and value pairs, and those pairs into text for display.
// InformationRows fixes the order of the rows and calls InterfaceList for the last of them;
// FormatInformation pads each label to this width, adds the value and then puts the warnings
// below. The longest label, "Firmware Version and Date:", has 26 characters, so 28 leaves at least
// two spaces before a value.
constexpr std::size_t LABEL_WIDTH = 28;

// The comparison comes before the subtraction because both sizes are unsigned: a text longer than
// width would otherwise wrap to a huge count. Such a text is returned whole, without padding.
std::string Padded(const std::string& text, std::size_t width) {
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

}  // namespace

std::string InterfaceList(const BoardEntry& board) {
    std::string list;
    for (const auto& name : board.interfaces)
        list += (list.empty() ? "" : ", ") + EscapeUtf8ForDisplay(name);
    return list;
}

std::vector<std::pair<std::string, std::string>> InformationRows(const BoardEntry& board) {
    const BoardRecord& r = board.record;
    // Switch indexes count from 0 and labels from 1, so DSW1 is index 0.
    const auto onOff = [&r](int i) { return std::string(SwitchText(DswOn(r.dsw, i))); };
    return {
        {"Active IP Address:", AddressToText(r.ipAddress)},
        {"Default Gateway:", AddressToText(r.gateway)},
        {"Subnet Mask:", AddressToText(r.subnetMask)},
        {"MAC Address:", FormatMac(6, r.mac)},
        {"Device Name:", ShownField(r.deviceName, ENET_NAME_LEN)},
        {"TCP Port:", std::to_string(r.tcpPort)},
        {"Baud Rate:", DecodeBaud(r.baudCode)},
        {"Interface Serial Number:", ShownField(r.serialNumber, ENET_SERIAL_LEN)},
        {"DHCP Status:", DhcpStatusText(r.dhcp != 0)},
        {"Firmware Version and Date:", FirmwareText(r)},
        {"DSW1:", onOff(0)},
        {"DSW2:", onOff(1)},
        {"DSW3:", onOff(2)},
        {"DSW4:", onOff(3)},
        {"Type:", DeviceTypeName(r.deviceType)},
        {"Answered From:", AddressToText(board.sender)},
        {"Heard On:", InterfaceList(board)},
    };
}

std::string FormatInformation(const BoardEntry& board) {
    std::string text;
    for (const auto& [label, value] : InformationRows(board)) {
        text += Padded(label, LABEL_WIDTH) + value + '\n';
    }
    // Warnings are escaped here because they come straight from the entry, not through
    // InformationRows.
    for (const auto& warning : board.warnings) {
        text += std::string(WARNING_MARKER) + " " + EscapeUtf8ForDisplay(warning) + '\n';
    }
    return text;
}

}  // namespace quorvane
