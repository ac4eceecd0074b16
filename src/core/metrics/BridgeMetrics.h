// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "core/serial/BridgeCounters.h"

namespace quorvane {

// A serial bridge's counters in the text exposition format, labelled by the board's MAC:
// quorvane_tty_connected, quorvane_tty_reconnects_total, quorvane_tty_rx_bytes_total,
// quorvane_tty_tx_bytes_total and quorvane_tty_dropped_bytes_total. Reads the counters as they
// are, from any thread.
std::string RenderBridgeMetrics(std::string_view mac, const BridgeCounters& counters);

}  // namespace quorvane
