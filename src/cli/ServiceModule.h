// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/MetricsEndpoint.h"

namespace quorvane::cli {

// What only a service needs, the server of its /metrics and the messages to its service manager,
// lives in a module of its own, quorvane-service.so, loaded when a command first needs it: every
// other command starts without the HTTP, TLS and compression libraries and libsystemd it brings.
// The module is looked for in fixed places relative to the program itself (beside it in a build
// tree, in its library folder once installed), never where the environment or the working
// folder would say. Loaded once and kept until the program ends. The first call that loads it
// must come before any other thread calls (the commands make their first notice and their
// server on the main thread); after it, calls from any thread only read.
class ServiceModule {
public:
    static constexpr const char* FILE_NAME = "quorvane-service.so";

    // The default places.
    ServiceModule();
    // The module's possible paths, tried in order.
    explicit ServiceModule(std::vector<std::string> places);
    ServiceModule(const ServiceModule&) = delete;
    ServiceModule& operator=(const ServiceModule&) = delete;

    // Beside the running program, then in the folder it installs its modules to.
    static std::vector<std::string> DefaultPlaces();

    // A new server of /metrics; null, with the reason in error, when the module cannot be loaded.
    std::unique_ptr<MetricsEndpoint> MakeMetricsServer(std::string& error);
    // Tells the service manager of a state ("READY=1"). Outside a notify service (no
    // NOTIFY_SOCKET) nothing is sent and nothing loaded. The reason when it cannot be told.
    std::optional<std::string> Notify(const char* state);
    // The manager's watchdog interval; 0 when it has none (no WATCHDOG_USEC: nothing loaded) or
    // the module cannot be loaded.
    std::chrono::microseconds WatchdogInterval();

private:
    struct EntryPoints {
        MetricsEndpoint* (*newMetricsServer)();
        int (*notify)(const char*);
        int (*watchdog)(std::uint64_t*);
    };
    // The module's entry points, loading it the first time; null with m_error set when it
    // cannot be loaded.
    const EntryPoints* Load();

    std::vector<std::string> m_places;
    bool m_tried = false;
    std::optional<EntryPoints> m_entry;
    std::string m_error;
};

}  // namespace quorvane::cli
