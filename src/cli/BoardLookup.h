// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "EnetPacket.h"

namespace quorvane::cli {

// The first reply from the board with this MAC; a board that answered twice is one board.
std::optional<ENET_PACKET> FindBoard(const std::vector<ENET_PACKET>& devices, const MacAddress& mac);

// "Active IP Address:   192.168.1.50" and so on: every field of the Information dialog, in its
// order, the board's texts escaped.
std::string FormatInformation(const ENET_PACKET& record);

}  // namespace quorvane::cli
