// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include "core/network/Clock.h"
#include "core/wire/Ipv4.h"

namespace quorvane {

struct ConnectionPolicy {
    Duration firstBackoff{100};
    Duration maxBackoff{2000};
    // Failed connects in a row after which the board is looked for again by its MAC.
    int failuresBeforeRediscovery = 3;
};

// Where a bridge's connection to its board stands, without sockets: events and the time in,
// what to do next out. The bridge's loop asks Due() when to act and Next() what to do.
//   Connecting  a connect to Endpoint() is under way
//   Up          connected
//   Away        not connected; the next connect is due at Due()
//   Idle        not connected and not trying: nobody needs the connection (Pause, Resume)
// A rediscovery (a scan for the MAC) runs beside the connects, so that a board coming back at
// its old address is reached without waiting for the scan to end.
class ConnectionMachine {
public:
    enum class State { Connecting, Up, Away, Idle };
    enum class Action { None, Connect, Rediscover };

    ConnectionMachine(Ipv4Endpoint board, ConnectionPolicy policy, TimePoint now);

    // The next thing to do at now: Rediscover before Connect when both are due. Connect moves
    // the machine to Connecting; Rediscover marks a scan in flight until OnRediscovered.
    Action Next(TimePoint now);
    // When Next may next return an action; nothing while connecting, up, or scanning with no
    // connect due.
    std::optional<TimePoint> Due() const;

    // No connection is wanted until Resume (the application closed its tty); the owner closes
    // a connection that is up or under way.
    void Pause();
    // Connect again at once, with the shortest backoff.
    void Resume(TimePoint now);

    void OnConnected();
    void OnConnectFailed(TimePoint now);
    void OnLost(TimePoint now);
    // The scan's answer: where the board is now, or nothing when it did not answer. True when
    // the board moved, in which case the next connect goes to the new endpoint at once. A move
    // found while a connect is under way waits for that connect: a failure then moves, and
    // TakeMove reports it once.
    bool OnRediscovered(std::optional<Ipv4Endpoint> found, TimePoint now);
    std::optional<Ipv4Endpoint> TakeMove();

    State CurrentState() const { return m_state; }
    Ipv4Endpoint Endpoint() const { return m_endpoint; }
    bool Rediscovering() const { return m_scanning; }
    // Connects failed since the last connection or move.
    int FailuresInARow() const { return m_failures; }
    Duration CurrentBackoff() const { return m_backoff; }
    bool EverConnected() const { return m_everConnected; }

private:
    void ScheduleRetry(TimePoint now);
    void MoveTo(Ipv4Endpoint endpoint, TimePoint now);

    Ipv4Endpoint m_endpoint;
    ConnectionPolicy m_policy;
    State m_state = State::Away;
    TimePoint m_retryAt;
    Duration m_backoff;
    int m_failures = 0;
    int m_failuresAtLastScan = 0;
    bool m_scanning = false;
    bool m_everConnected = false;
    std::optional<Ipv4Endpoint> m_moveTo;  // found while a connect was under way
    std::optional<Ipv4Endpoint> m_moved;   // a move made on a failed connect, not yet reported
};

}  // namespace quorvane
