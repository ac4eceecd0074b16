// SPDX-License-Identifier: MIT
#include "CSelectedDevice.h"

#include "Ipv4.h"
#include "TextField.h"

namespace quorvane {

// Turns a received record into the texts the device dialogs show. Every member is overwritten, so
// one object can be filled again. The name is read once and kept in two forms, one to edit and one
// escaped for display.
void CSelectedDevice::FillFrom(const ENET_PACKET& record) {
    m_strIpAddress = AddressToText(record.ipAddress);
    m_strGateway = AddressToText(record.gateway);
    m_strSubnetMask = AddressToText(record.subnetMask);
    m_strMac = FormatMac(6, record.mac);
    const std::string name = FieldBytes(record.deviceName, ENET_NAME_LEN);
    m_strDeviceName = Latin1ToUtf8(name);
    m_strDeviceNameShown = EscapeForDisplay(name);
    m_strSerialNumber = EscapeForDisplay(FieldBytes(record.serialNumber, ENET_SERIAL_LEN));
    // Any nonzero byte counts as on, not just 1.
    m_strDhcp = record.dhcp != 0 ? "Enabled" : "Disabled";
    // Version "1.2" with date "May 5" reads "v1.2 May 5".
    m_strFirmware = "v" +
                    EscapeForDisplay(FieldBytes(record.firmwareVersion, ENET_FW_VERSION_LEN)) +
                    " " + EscapeForDisplay(FieldBytes(record.firmwareDate, ENET_FW_DATE_LEN));
    for (int i = 0; i < 4; ++i) m_strDsw[i] = DswOn(record.dsw, i) ? "On" : "Off";
    m_wTcpPort = record.tcpPort;
    m_wBaudCode = record.baudCode;
}

}  // namespace quorvane
