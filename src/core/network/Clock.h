// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quorvane {

using Duration = std::chrono::milliseconds;
using TimePoint = std::chrono::steady_clock::time_point;

// A one-way stop signal, safe to raise from any thread; sleepers on it wake at once.
class CancelToken {
public:
    void Cancel();
    bool IsCancelled() const { return m_cancelled.load(std::memory_order_acquire); }
    // Sleeps for d or until cancelled; returns true when cancelled.
    bool WaitFor(Duration d);

private:
    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint Now() = 0;
    // Pauses for d, returning early when token is cancelled.
    virtual void Sleep(Duration d, CancelToken& token) = 0;
};

class SteadyClock final : public Clock {
public:
    TimePoint Now() override { return std::chrono::steady_clock::now(); }
    void Sleep(Duration d, CancelToken& token) override { token.WaitFor(d); }
};

}  // namespace quorvane
