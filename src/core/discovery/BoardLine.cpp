// SPDX-License-Identifier: MIT
#include "core/discovery/BoardLine.h"

#include "core/wire/TextField.h"

namespace quorvane {

namespace {

std::string Spoken(const char* what, const std::string& value) {
    // For what "name", an empty value gives "no name" and "Boiler room" gives "name Boiler room".
    return value.empty() ? "no " + std::string(what) : std::string(what) + " " + value;
}

}  // namespace

std::string BoardLine::Text(const BoardRecord& record) {
    const std::string serial = ShownField(record.serialNumber, ENET_SERIAL_LEN);
    const std::string name = ShownField(record.deviceName, ENET_NAME_LEN);
    // The tabs are the column separators, so serial and name must go through ShownField before
    // they are joined in.
    return std::string(DeviceTypeLabel(record.deviceType)) + "\t\t" + serial + "\t" +
           FormatMac(6, record.mac) + "\t" + name;
}

std::string BoardLine::MarkedText(const BoardEntry& board) {
    const std::string line = Text(board.record);
    if (!board.Ambiguous()) return line;
    // With two variants the line ends in "  (!) 2 boards answered with MAC 00-50-C2-3A-7F-01".
    return line + AMBIGUOUS_MARK + AmbiguousMacText(board.variants, board.Mac());
}

std::string BoardLine::Words(const BoardRecord& record) {
    // Trailing spaces of the label would otherwise stand before the comma.
    std::string label = DeviceTypeLabel(record.deviceType);
    while (!label.empty() && label.back() == ' ') label.pop_back();
    return label + ", " +
           Spoken("serial number", ShownField(record.serialNumber, ENET_SERIAL_LEN)) + ", " +
           Spoken("MAC", FormatMac(6, record.mac)) + ", " +
           Spoken("name", ShownField(record.deviceName, ENET_NAME_LEN));
}

std::string BoardLine::Notes(const BoardEntry& board) {
    std::string heard;
    for (const std::string& name : board.interfaces) {
        // A nameless interface is skipped; if all are nameless, "Heard on" is left out too.
        if (name.empty()) continue;
        heard += (heard.empty() ? "" : ", ") + EscapeUtf8ForDisplay(name);
    }
    std::string notes = heard.empty() ? std::string() : "Heard on " + heard;
    for (const std::string& warning : board.warnings) {
        // Warnings can contain interface names, so they are escaped like the names above. The
        // newline goes only between lines, never at the end.
        notes += (notes.empty() ? "" : "\n") + EscapeUtf8ForDisplay(warning);
    }
    return notes;
}

}  // namespace quorvane
