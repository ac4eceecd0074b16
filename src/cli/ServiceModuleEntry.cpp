// SPDX-License-Identifier: MIT
#include "cli/ServiceModuleEntry.h"

#include <systemd/sd-daemon.h>

#include "cli/MetricsServer.h"

extern "C" {

// Wraps a constructor and two libsystemd calls in functions with C linkage, whose unmangled names
// dlsym can find.
quorvane::cli::MetricsEndpoint* quorvane_service_new_metrics_server() {
    return new quorvane::cli::MetricsServer();
}

// The 0 leaves NOTIFY_SOCKET in the environment, so later notices can still be sent.
int quorvane_service_notify(const char* state) { return sd_notify(0, state); }

int quorvane_service_watchdog(std::uint64_t* usec) { return sd_watchdog_enabled(0, usec); }
}
