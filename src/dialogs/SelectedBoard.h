// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/wire/BoardRecord.h"

namespace quorvane {

// The texts of the device being shown or configured, made from its record (received form) and
// read by both device dialogs. All texts are UTF-8. A board's own texts are escaped where they
// are only shown, so that a control byte can neither hide nor fake a character.
struct SelectedBoard {
    std::string m_ipAddress;
    std::string m_gateway;
    std::string m_subnetMask;
    std::string m_mac;
    // The name's ISO-8859-1 characters as they are, the starting text of an edit (which refuses
    // to send what is not printable).
    std::string m_deviceName;
    // The same name escaped, for read-only display.
    std::string m_deviceNameShown;
    std::string m_serialNumber;        // escaped
    std::string m_dhcp;                // "Enabled" or "Disabled"
    std::string m_firmware;            // "v", the version, " ", the date; escaped
    std::array<std::string, 4> m_dsw;  // DSW1 to DSW4: "On" or "Off"
    std::uint16_t m_tcpPort = 0;
    std::uint16_t m_baudCode = 0;

    void FillFrom(const BoardRecord& record);
};

}  // namespace quorvane
