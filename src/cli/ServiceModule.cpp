// SPDX-License-Identifier: MIT
#include "cli/ServiceModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "cli/ServiceModuleEntry.h"

namespace quorvane::cli {

// Turns functions found by name in a shared object into ordinary calls. The three calls a command
// makes go through Load, which walks m_places once and leaves its outcome, good or bad, in
// m_tried, m_entry and m_error for the calls that follow. Notify and WatchdogInterval look at the
// environment first, so without a service manager they return before anything is searched for.
ServiceModule::ServiceModule() : ServiceModule(DefaultPlaces()) {}

ServiceModule::ServiceModule(std::vector<std::string> places) : m_places(std::move(places)) {}

std::vector<std::string> ServiceModule::DefaultPlaces() {
    std::error_code error;
    // The link leads to the running executable itself, so neither argv[0] nor the working folder
    // matters. When it cannot be read there are no places, and Load reports that it looked
    // "nowhere".
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const std::filesystem::path folder = program.parent_path();
    // A relative module folder is taken from the program's own folder and its dots are folded as
    // text: /usr/bin with ../lib/x gives /usr/lib/x. An absolute one replaces the program's
    // folder.
    return {(folder / FILE_NAME).string(),
            (folder / QUORVANE_SERVICE_MODULE_DIR / FILE_NAME).lexically_normal().string()};
}

const ServiceModule::EntryPoints* ServiceModule::Load() {
    if (m_tried) return m_entry ? &*m_entry : nullptr;
    m_tried = true;
    std::string tried;
    for (const std::string& place : m_places) {
        // Just a file that is not there moves the search on. One that exists but does not load, or
        // lacks an entry point, ends it, so that the reason names that file instead of "not
        // found".
        if (::access(place.c_str(), F_OK) != 0) {
            tried += (tried.empty() ? "" : ", ") + place;
            continue;
        }
        // Kept open for good: the objects it makes may live until the program ends.
        void* handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            // dlerror clears its message once read, so it is called a single time and the pointer
            // kept.
            const char* why = ::dlerror();
            m_error = why != nullptr ? why : place + ": cannot be loaded";
            return nullptr;
        }
        EntryPoints entry{
            reinterpret_cast<MetricsEndpoint* (*)()>(
                ::dlsym(handle, "quorvane_service_new_metrics_server")),
            reinterpret_cast<int (*)(const char*)>(::dlsym(handle, "quorvane_service_notify")),
            reinterpret_cast<int (*)(std::uint64_t*)>(
                ::dlsym(handle, "quorvane_service_watchdog"))};
        // Tested here once, so that callers can use the three pointers of a loaded module without
        // a test of their own.
        if (entry.newMetricsServer == nullptr || entry.notify == nullptr ||
            entry.watchdog == nullptr) {
            m_error = place + ": not this program's service module";
            return nullptr;
        }
        m_entry = entry;
        return &*m_entry;
    }
    m_error = std::string(FILE_NAME) + " not found (looked for " +
              (tried.empty() ? std::string("nowhere") : tried) + ")";
    return nullptr;
}

std::unique_ptr<MetricsEndpoint> ServiceModule::MakeMetricsServer(std::string& error) {
    const EntryPoints* entry = Load();
    if (entry == nullptr) {
        error = m_error;
        return nullptr;
    }
    return std::unique_ptr<MetricsEndpoint>(entry->newMetricsServer());
}

std::optional<std::string> ServiceModule::Notify(const char* state) {
    if (std::getenv("NOTIFY_SOCKET") == nullptr) return std::nullopt;
    const EntryPoints* entry = Load();
    if (entry == nullptr) return m_error;
    (void)entry->notify(state);
    return std::nullopt;
}

std::chrono::microseconds ServiceModule::WatchdogInterval() {
    if (std::getenv("WATCHDOG_USEC") == nullptr) return std::chrono::microseconds{0};
    const EntryPoints* entry = Load();
    std::uint64_t usec = 0;
    // sd_watchdog_enabled returns more than 0 only when the watchdog is on for this process; 0 and
    // its negative error codes both come out as no interval.
    if (entry == nullptr || entry->watchdog(&usec) <= 0) return std::chrono::microseconds{0};
    return std::chrono::microseconds(usec);
}

}  // namespace quorvane::cli
