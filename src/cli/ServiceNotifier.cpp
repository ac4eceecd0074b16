// SPDX-License-Identifier: MIT
#include "cli/ServiceNotifier.h"

namespace quorvane::cli {

// Builds the newline-separated assignments that sd_notify takes and hands them to the callback,
// holding the keep-alives to a steady clock. Half the watchdog interval is kept in whole
// milliseconds: 30,000,000 microseconds give 15,000 ms.
ServiceNotifier::ServiceNotifier(std::function<void(const char* state)> notify,
                                 std::chrono::microseconds watchdog)
    : m_notify(std::move(notify)),
      m_every(std::chrono::duration_cast<std::chrono::milliseconds>(watchdog / 2)) {}

void ServiceNotifier::Send(const std::string& state) const {
    // Calling an empty std::function would throw, so without a callback the message is dropped.
    if (m_notify) m_notify(state.c_str());
}

void ServiceNotifier::Ready(const std::string& status) const { Send("READY=1\nSTATUS=" + status); }

void ServiceNotifier::Status(const std::string& status) const { Send("STATUS=" + status); }

void ServiceNotifier::Alive() {
    if (m_every.count() == 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_last < m_every) return;
    // Counted from this call, not from when the message was due, so a late call is not followed by
    // a burst to catch up.
    m_last = now;
    Send("WATCHDOG=1");
}

}  // namespace quorvane::cli
