// SPDX-License-Identifier: MIT
#include "core/network/Clock.h"

namespace quorvane {

// Raises a stop flag and wakes its sleepers; setting it under the mutex keeps WaitFor from missing
// it between check and sleep.
void CancelToken::Cancel() {
    {
        std::lock_guard lock(m_mutex);
        m_cancelled.store(true, std::memory_order_release);
    }
    m_wake.notify_all();
}

bool CancelToken::WaitFor(Duration d) {
    std::unique_lock lock(m_mutex);
    return m_wake.wait_for(lock, d, [this] { return m_cancelled.load(std::memory_order_acquire); });
}

}  // namespace quorvane
