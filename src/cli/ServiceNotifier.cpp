// SPDX-License-Identifier: MIT
#include "cli/ServiceNotifier.h"

#include <systemd/sd-daemon.h>

namespace quorvane::cli {

ServiceNotifier::ServiceNotifier() {
    std::uint64_t usec = 0;
    if (sd_watchdog_enabled(0, &usec) > 0) {
        m_every = std::chrono::milliseconds(usec / 2000);
    }
}

void ServiceNotifier::Ready(const std::string& status) const {
    sd_notify(0, ("READY=1\nSTATUS=" + status).c_str());
}

void ServiceNotifier::Status(const std::string& status) const {
    sd_notify(0, ("STATUS=" + status).c_str());
}

void ServiceNotifier::Alive() {
    if (m_every.count() == 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_last < m_every) return;
    m_last = now;
    sd_notify(0, "WATCHDOG=1");
}

}  // namespace quorvane::cli
