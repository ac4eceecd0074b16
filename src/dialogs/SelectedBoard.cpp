// SPDX-License-Identifier: MIT
#include "dialogs/SelectedBoard.h"

#include "core/wire/Ipv4.h"
#include "core/wire/TextField.h"

namespace quorvane {

// Turns one board record into the texts the dialogs show or start an edit from, overwriting every
// field, so an object filled before keeps nothing of the earlier board.
void SelectedBoard::FillFrom(const BoardRecord& record) {
    m_ipAddress = AddressToText(record.ipAddress);
    m_gateway = AddressToText(record.gateway);
    m_subnetMask = AddressToText(record.subnetMask);
    m_mac = FormatMac(6, record.mac);
    // Both name texts are made from these same bytes, so the editable and the shown form cannot
    // come from different names.
    const std::string name = FieldBytes(record.deviceName, ENET_NAME_LEN);
    m_deviceName = Latin1ToUtf8(name);
    m_deviceNameShown = EscapeForDisplay(name);
    m_serialNumber = ShownField(record.serialNumber, ENET_SERIAL_LEN);
    m_dhcp = DhcpStatusText(record.dhcp != 0);
    m_firmware = FirmwareText(record);
    for (int i = 0; i < 4; ++i) m_dsw[i] = SwitchText(DswOn(record.dsw, i));
    m_tcpPort = record.tcpPort;
    m_baudCode = record.baudCode;
}

}  // namespace quorvane
