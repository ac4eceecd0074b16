// SPDX-License-Identifier: MIT
#pragma once

#include <cstring>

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

// The widest record as the device dialogs show it.
inline SelectedBoard WidestBoard() {
    SelectedBoard device;
    device.FillFrom(WidestRecord());
    return device;
}

}  // namespace quorvane::testing
