// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace quorvane::cli {

// Tells a service manager (systemd, Type=notify) that the service is ready, what it is doing
// and that it is alive, through notify (the command's CliEnvironment::notifyService). Does
// nothing when not started by one.
class ServiceNotifier {
public:
    // watchdog: the manager's watchdog interval, 0 when off.
    ServiceNotifier(std::function<void(const char* state)> notify,
                    std::chrono::microseconds watchdog);
    void Ready(const std::string& status) const;
    void Status(const std::string& status) const;
    // Called often; sends WATCHDOG=1 at half the manager's interval.
    void Alive();
    // The longest pause between calls of Alive that keeps the watchdog fed; 0 when off.
    std::chrono::milliseconds AliveEvery() const { return m_every; }

private:
    void Send(const std::string& state) const;

    std::function<void(const char* state)> m_notify;
    std::chrono::milliseconds m_every{0};
    std::chrono::steady_clock::time_point m_last{};
};

}  // namespace quorvane::cli
