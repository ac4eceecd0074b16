// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "cli/MetricsEndpoint.h"

// The entry points of quorvane-service.so, found by name once ServiceModule has loaded it.
extern "C" {
// A new server of /metrics, which the caller owns.
quorvane::cli::MetricsEndpoint* quorvane_service_new_metrics_server();
// sd_notify(0, state).
int quorvane_service_notify(const char* state);
// sd_watchdog_enabled(0, usec).
int quorvane_service_watchdog(std::uint64_t* usec);
}
