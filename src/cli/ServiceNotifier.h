// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <string>

namespace quorvane::cli {

// Tells a service manager (systemd, Type=notify) that the service is ready, what it is doing
// and that it is alive. Does nothing when not started by one.
class ServiceNotifier {
public:
    ServiceNotifier();
    void Ready(const std::string& status) const;
    void Status(const std::string& status) const;
    // Called often; sends WATCHDOG=1 at half the manager's interval.
    void Alive();
    // The longest pause between calls of Alive that keeps the watchdog fed; 0 when off.
    std::chrono::milliseconds AliveEvery() const { return m_every; }

private:
    std::chrono::milliseconds m_every{0};
    std::chrono::steady_clock::time_point m_last{};
};

}  // namespace quorvane::cli
