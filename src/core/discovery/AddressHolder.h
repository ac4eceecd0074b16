// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <vector>

#include "core/discovery/ScanTarget.h"
#include "core/network/AddressProber.h"
#include "core/wire/ConfigurationCommand.h"

namespace quorvane {

// The hardware address of a host that already answers for the static address wanted would give
// board, probed on the interfaces of targets. Nothing when the board keeps its address, DHCP is
// wanted, no target names an interface, no host answers (the board itself aside) or the probe
// cannot run (no CAP_NET_RAW): then the command goes as it would without a probe.
std::optional<MacAddress> HolderOfNewAddress(AddressProber& prober, const BoardRecord& board,
                                             const ConfigSettings& wanted,
                                             const std::vector<ScanTarget>& targets);

}  // namespace quorvane
