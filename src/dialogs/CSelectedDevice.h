// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "EnetPacket.h"

namespace quorvane {

// The texts of the device being shown or configured, made from its record (received form) and
// read by both device dialogs. All texts are UTF-8. A board's own texts are escaped where they
// are only shown, so that a control byte can neither hide nor fake a character.
struct CSelectedDevice {
    std::string m_strIpAddress;
    std::string m_strGateway;
    std::string m_strSubnetMask;
    std::string m_strMac;
    // The name's ISO-8859-1 characters as they are, the starting text of an edit (which refuses
    // to send what is not printable).
    std::string m_strDeviceName;
    // The same name escaped, for read-only display.
    std::string m_strDeviceNameShown;
    std::string m_strSerialNumber;        // escaped
    std::string m_strDhcp;                // "Enabled" or "Disabled"
    std::string m_strFirmware;            // "v", the version, " ", the date; escaped
    std::array<std::string, 4> m_strDsw;  // DSW1 to DSW4: "On" or "Off"
    std::uint16_t m_wTcpPort = 0;
    std::uint16_t m_wBaudCode = 0;

    void FillFrom(const ENET_PACKET& record);
};

}  // namespace quorvane
