// SPDX-License-Identifier: MIT
#include "core/metrics/BridgeMetrics.h"

#include "core/metrics/MetricsText.h"

namespace quorvane {

// Renders a serial bridge's counters as metrics text: a local table pairs each metric's name, help
// and type with its current value, and one loop writes each row as a family with a single sample
// labelled by the MAC. The counters are read one after another while the table is built, so a
// running bridge may change some between reads and the values need not belong to one instant.
std::string RenderBridgeMetrics(std::string_view mac, const BridgeCounters& counters) {
    using Type = MetricsText::Type;
    // A new metric needs only a new row here. Values are doubles, so byte counts are exact up to
    // 2^53.
    const struct {
        const char* name;
        const char* help;
        Type type;
        double value;
    } families[] = {
        {"quorvane_tty_connected", "1 while the bridge holds a connection to the board's TCP port",
         Type::Gauge, counters.connected ? 1.0 : 0.0},
        {"quorvane_tty_reconnects_total", "Connections made after one was lost or failed",
         Type::Counter, static_cast<double>(counters.reconnects.load())},
        {"quorvane_tty_rx_bytes_total", "Bytes from the board to the tty", Type::Counter,
         static_cast<double>(counters.rxBytes.load())},
        {"quorvane_tty_tx_bytes_total", "Bytes from the tty to the board", Type::Counter,
         static_cast<double>(counters.txBytes.load())},
        {"quorvane_tty_dropped_bytes_total",
         "Bytes the application wrote while the board was away that were not sent", Type::Counter,
         static_cast<double>(counters.droppedBytes.load())},
    };
    MetricsText text;
    for (const auto& family : families) {
        text.Family(family.name, family.help, family.type);
        text.Sample(family.name, {{"mac", mac}}, family.value);
    }
    return text.Take();
}

}  // namespace quorvane
