// SPDX-License-Identifier: MIT
#include "core/serial/ConnectionMachine.h"

#include <algorithm>
#include <utility>

namespace quorvane {

ConnectionMachine::ConnectionMachine(Ipv4Endpoint board, ConnectionPolicy policy, TimePoint now)
    : m_endpoint(board), m_policy(policy), m_retryAt(now), m_backoff(policy.firstBackoff) {}

ConnectionMachine::Action ConnectionMachine::Next(TimePoint now) {
    if (m_state != State::Away) return Action::None;
    if (!m_scanning && m_failures - m_failuresAtLastScan >= m_policy.failuresBeforeRediscovery) {
        m_scanning = true;
        m_failuresAtLastScan = m_failures;
        return Action::Rediscover;
    }
    if (now < m_retryAt) return Action::None;
    m_state = State::Connecting;
    return Action::Connect;
}

std::optional<TimePoint> ConnectionMachine::Due() const {
    if (m_state != State::Away) return std::nullopt;
    return m_retryAt;
}

void ConnectionMachine::Pause() {
    m_state = State::Idle;
    m_moveTo.reset();
}

void ConnectionMachine::Resume(TimePoint now) {
    if (m_state != State::Idle) return;
    m_state = State::Away;
    m_retryAt = now;
    m_backoff = m_policy.firstBackoff;
    m_failures = 0;
    m_failuresAtLastScan = 0;
}

void ConnectionMachine::OnConnected() {
    m_state = State::Up;
    m_moveTo.reset();
    m_failures = 0;
    m_failuresAtLastScan = 0;
    m_backoff = m_policy.firstBackoff;
    m_everConnected = true;
}

void ConnectionMachine::OnConnectFailed(TimePoint now) {
    if (m_state == State::Idle) return;
    ++m_failures;
    ScheduleRetry(now);
    if (m_moveTo) {
        MoveTo(*m_moveTo, now);
        m_moved = m_moveTo;
        m_moveTo.reset();
    }
}

void ConnectionMachine::OnLost(TimePoint now) {
    if (m_state == State::Idle) return;
    // A connection that was up is tried again after the shortest pause: the board is most
    // likely still there (a cut, a restart of its server).
    m_backoff = m_policy.firstBackoff;
    ScheduleRetry(now);
}

bool ConnectionMachine::OnRediscovered(std::optional<Ipv4Endpoint> found, TimePoint now) {
    m_scanning = false;
    // The next scan comes after a few more failures, counted from the answer of this one.
    m_failuresAtLastScan = m_failures;
    // A connection made meanwhile is the truth about where the board is.
    if (!found || *found == m_endpoint || m_state == State::Up) return false;
    if (m_state == State::Idle) {
        m_endpoint = *found;
        return true;
    }
    if (m_state == State::Connecting) {
        // The connect to the old address finishes first; a failure then moves on.
        m_moveTo = found;
        return false;
    }
    MoveTo(*found, now);
    return true;
}

void ConnectionMachine::MoveTo(Ipv4Endpoint endpoint, TimePoint now) {
    m_endpoint = endpoint;
    m_failures = 0;
    m_failuresAtLastScan = 0;
    m_backoff = m_policy.firstBackoff;
    m_retryAt = now;
}

std::optional<Ipv4Endpoint> ConnectionMachine::TakeMove() {
    std::optional<Ipv4Endpoint> moved;
    std::swap(moved, m_moved);
    return moved;
}

void ConnectionMachine::ScheduleRetry(TimePoint now) {
    m_state = State::Away;
    m_retryAt = now + m_backoff;
    m_backoff = std::min(m_backoff * 2, m_policy.maxBackoff);
}

}  // namespace quorvane
