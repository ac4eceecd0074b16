// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <vector>

#include "core/network/Clock.h"

namespace quorvane::testing {

// Time that moves only when the code under test waits or sleeps.
class FakeClock final : public Clock {
public:
    TimePoint Now() override { return m_now; }
    void Sleep(Duration d, CancelToken& token) override {
        sleeps.push_back(d);
        if (onSleep) onSleep(d);
        if (!token.IsCancelled()) m_now += d;
    }
    void Advance(Duration d) { m_now += d; }
    Duration Elapsed() const { return std::chrono::duration_cast<Duration>(m_now - m_start); }

    std::vector<Duration> sleeps;
    // Called at each Sleep before time moves: lets a test act during a pause (cancel, say).
    std::function<void(Duration)> onSleep;

private:
    TimePoint m_start{};
    TimePoint m_now{};
};

}  // namespace quorvane::testing
