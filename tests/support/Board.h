// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/wire/BoardRecord.h"
#include "core/wire/Ipv4.h"
#include "support/Bytes.h"

namespace quorvane::testing {

inline constexpr MacAddress BOARD_MAC{0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};

// The default MAC with another last byte: boards of one test told apart.
constexpr MacAddress MacEndingIn(std::uint8_t last) {
    MacAddress mac = BOARD_MAC;
    mac[5] = last;
    return mac;
}

// A board as it answers a discovery: the one set of defaults every test starts from. Every field
// is set, and every number of two or four bytes changes under a byte swap, so that one left in the
// wrong order shows. Change what a test needs by name:
//     Board{.serialNumber = "SN1", .deviceName = "Line 1"}.Wire()
// Texts are copied without a NUL when they fill their field, and cut at its end when longer.
struct Board {
    MacAddress mac = BOARD_MAC;
    std::string serialNumber = "ZQ00012345";  // fills its field
    Ipv4Address ipAddress = 0xC0A8000A;       // 192.168.0.10
    Ipv4Address subnetMask = 0xFFFFFF00;      // 255.255.255.0
    Ipv4Address gateway = 0xC0A80001;         // 192.168.0.1
    std::uint8_t dhcp = 0;
    std::string firmwareVersion = "1.23";
    std::string firmwareDate = "2024-05-17";  // fills its field
    std::uint32_t deviceType = ENET_DEVICE_TYPE;
    std::uint8_t dsw = 0x05;  // DSW1 and DSW3 on
    std::string deviceName = "Line 3 press";
    std::uint16_t tcpPort = 10001;
    std::uint16_t baudCode = 3;  // 9600

    // The reply in received form, as a scan keeps it: "KWPT", command 4, operation 1, numbers in
    // host order.
    BoardRecord Record() const {
        BoardRecord p = MakeCommandPacket(ENET_OP_REPLY);
        std::memcpy(p.mac, mac.data(), mac.size());
        CopyText(serialNumber, p.serialNumber, ENET_SERIAL_LEN);
        p.ipAddress = ipAddress;
        p.subnetMask = subnetMask;
        p.gateway = gateway;
        p.dhcp = dhcp;
        CopyText(firmwareVersion, p.firmwareVersion, ENET_FW_VERSION_LEN);
        CopyText(firmwareDate, p.firmwareDate, ENET_FW_DATE_LEN);
        p.deviceType = deviceType;
        p.dsw = dsw;
        CopyText(deviceName, p.deviceName, ENET_NAME_LEN);
        p.tcpPort = tcpPort;
        p.baudCode = baudCode;
        return p;
    }
    // The reply as it travels: numbers big-endian.
    BoardRecord Wire() const {
        BoardRecord p = Record();
        ToWireForm(p);
        return p;
    }
    // The reply's 117 bytes on the wire.
    std::vector<std::uint8_t> WireBytes() const { return Bytes(Wire()); }

    // The 117 bytes of a configuration command, as a configuring program sends it, that give the
    // board at mac the settings a command carries: addresses, DHCP, name, port and baud code.
    // Every other byte after the header is 0.
    std::vector<std::uint8_t> ConfigureCommandBytes() const {
        BoardRecord c = MakeCommandPacket(ENET_OP_CONFIGURE);
        std::memcpy(c.mac, mac.data(), mac.size());
        c.ipAddress = ipAddress;
        c.subnetMask = subnetMask;
        c.gateway = gateway;
        c.dhcp = dhcp;
        CopyText(deviceName, c.deviceName, ENET_NAME_LEN);
        c.tcpPort = tcpPort;
        c.baudCode = baudCode;
        ToWireForm(c);
        return Bytes(c);
    }

private:
    static void CopyText(const std::string& text, char* field, std::size_t width) {
        std::memcpy(field, text.data(), std::min(text.size(), width));
    }
};

// The MAC of a record, for a Board that stands for the same board.
inline MacAddress MacOf(const BoardRecord& record) {
    MacAddress mac;
    std::memcpy(mac.data(), record.mac, mac.size());
    return mac;
}

// Same board: every byte from the MAC on (the header differs between a reply and a record).
inline bool SameBoard(const BoardRecord& a, const BoardRecord& b) {
    return std::memcmp(a.mac, b.mac, sizeof a - offsetof(BoardRecord, mac)) == 0;
}

}  // namespace quorvane::testing
