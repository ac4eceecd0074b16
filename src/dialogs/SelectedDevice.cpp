// SPDX-License-Identifier: MIT
#include "dialogs/SelectedDevice.h"

#include "protocol/Ipv4.h"
#include "protocol/TextField.h"

namespace quorvane {

// Fills all display texts from one packet already in received form, field by field, so a second
// call for another device leaves nothing of the first behind.
void SelectedDevice::FillFrom(const EnetPacket& record) {
    m_ipAddress = AddressToText(record.ipAddress);
    m_gateway = AddressToText(record.gateway);
    m_subnetMask = AddressToText(record.subnetMask);
    m_mac = FormatMac(6, record.mac);
    const std::string name = FieldBytes(record.deviceName, ENET_NAME_LEN);
    m_deviceName = Latin1ToUtf8(name);
    m_deviceNameShown = EscapeForDisplay(name);
    m_serialNumber = EscapeForDisplay(FieldBytes(record.serialNumber, ENET_SERIAL_LEN));
    // Any non-zero value counts as on, so 1 and 2 both give "Enabled".
    m_dhcp = record.dhcp != 0 ? "Enabled" : "Disabled";
    m_firmware = "v" + EscapeForDisplay(FieldBytes(record.firmwareVersion, ENET_FW_VERSION_LEN)) +
                 " " + EscapeForDisplay(FieldBytes(record.firmwareDate, ENET_FW_DATE_LEN));
    // DswOn counts switches from 0, so index 3 fills the text of DSW4.
    for (int i = 0; i < 4; ++i) m_dsw[i] = DswOn(record.dsw, i) ? "On" : "Off";
    m_tcpPort = record.tcpPort;
    m_baudCode = record.baudCode;
}

}  // namespace quorvane
