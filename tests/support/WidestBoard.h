// SPDX-License-Identifier: MIT
#pragma once

#include <cstring>

#include "core/discovery/BoardTable.h"
#include "dialogs/SelectedBoard.h"
#include "support/Board.h"

namespace quorvane::testing {

// The widest values a board reports in each field that has to show them whole.
inline BoardRecord WidestRecord() {
    BoardRecord r = Board{}.Record();
    std::memcpy(r.firmwareVersion, "12.34", ENET_FW_VERSION_LEN);
    r.ipAddress = r.subnetMask = r.gateway = 0xFFFFFFFF;
    r.tcpPort = 65535;
    r.baudCode = 7;
    r.dhcp = 0;  // "Disabled" is the longer text
    r.dsw = 0;   // "Off"
    return r;
}

// The widest record as the device dialogs show it after a scan: heard on two interfaces of
// common names, with the two longest warnings a board gets together (a foreign subnet, an
// address another board holds too).
inline SelectedBoard WidestBoard() {
    NetworkInterface cable;
    cable.name = "enp0s31f6";
    cable.index = 2;
    cable.address = 0xC0A80001u;
    cable.prefixLength = 24;
    cable.broadcast = 0xC0A800FFu;
    cable.up = cable.canBroadcast = true;
    NetworkInterface wifi = cable;
    wifi.name = "wlp2s0";
    wifi.index = 3;
    wifi.address = 0xC0A80101u;
    wifi.broadcast = 0xC0A801FFu;
    const BoardRecord widest = WidestRecord();
    BoardRecord other = widest;
    other.mac[5] ^= 1;
    BoardTable table;
    table.Add(widest, ReplySource{widest.ipAddress, cable.index, cable.name});
    table.Add(widest, ReplySource{widest.ipAddress, wifi.index, wifi.name});
    table.Add(other, ReplySource{other.ipAddress, cable.index, cable.name});
    table.ComputeWarnings({cable, wifi});
    SelectedBoard device;
    device.FillFrom(table.Entries().front());
    return device;
}

}  // namespace quorvane::testing
