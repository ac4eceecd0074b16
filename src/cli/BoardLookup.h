// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/EnetPacket.h"

namespace quorvane::cli {

// The first reply from the board with this MAC; a board that answered twice is one board.
std::optional<EnetPacket> FindBoard(const std::vector<EnetPacket>& devices, const MacAddress& mac);

// "Active IP Address:   192.168.1.50" and so on: every field of the Information dialog, in its
// order, the board's texts escaped.
std::string FormatInformation(const EnetPacket& record);

}  // namespace quorvane::cli
