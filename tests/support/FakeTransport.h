// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "FakeClock.h"
#include "protocol/EnetPacket.h"
#include "protocol/UdpTransport.h"

namespace quorvane::testing {

// A scripted transport on a fake clock. Each scripted event arrives at a time after the send;
// Receive returns the next one that is due within its wait, or advances the clock by the whole
// wait and reports a time-out.
class FakeTransport final : public UdpTransport {
public:
    struct Event {
        Duration at;  // time after the request was sent
        ReceiveOutcome::Kind kind = ReceiveOutcome::Kind::Datagram;
        std::vector<std::uint8_t> bytes;  // Datagram
        int error = 0;                    // Failed
    };

    explicit FakeTransport(FakeClock& clock) : m_clock(clock) {}

    // Set-up and send failures to simulate.
    std::optional<SetupFailure> openFailure;
    std::optional<int> sendError;
    // Called at each Receive, before it waits: lets a test act at a given moment (cancel, say).
    std::function<void(int receiveCall)> onReceive;
    // When set, a Receive with nothing due blocks (in real time) until Cancel, as a quiet network
    // would hold a real scan; for tests that stop a scan from another thread.
    bool blockWhenIdle = false;

    void AddDatagram(Duration at, std::vector<std::uint8_t> bytes) {
        m_events.push_back({at, ReceiveOutcome::Kind::Datagram, std::move(bytes), 0});
    }
    void AddReply(Duration at, const EnetPacket& wireForm) {
        auto b = ToBytes(wireForm);
        AddDatagram(at, {b.begin(), b.end()});
    }
    void AddError(Duration at, int error) {
        m_events.push_back({at, ReceiveOutcome::Kind::Failed, {}, error});
    }

    std::optional<SetupFailure> Open() override {
        ++opens;
        if (!openFailure) m_open = true;
        return openFailure;
    }
    SendOutcome SendTo(std::span<const std::uint8_t> datagram, Ipv4Endpoint to) override {
        sent.emplace_back(datagram.begin(), datagram.end());
        sentTo.push_back(to);
        m_sentAt = m_clock.Now();
        if (sendError) return {-1, *sendError};
        return {static_cast<long>(datagram.size()), 0};
    }
    ReceiveOutcome Receive(std::span<std::uint8_t> buffer, Duration maxWait) override {
        waits.push_back(maxWait);
        if (onReceive) onReceive(static_cast<int>(waits.size()) - 1);
        if (m_cancelled) return {ReceiveOutcome::Kind::Cancelled};
        const TimePoint limit = m_clock.Now() + maxWait;
        if (!m_events.empty() && m_sentAt + m_events.front().at <= limit) {
            Event e = std::move(m_events.front());
            m_events.pop_front();
            const TimePoint due = m_sentAt + e.at;
            if (due > m_clock.Now())
                m_clock.Advance(std::chrono::duration_cast<Duration>(due - m_clock.Now()));
            ReceiveOutcome out;
            out.kind = e.kind;
            if (e.kind == ReceiveOutcome::Kind::Failed) {
                out.error = e.error;
                return out;
            }
            const std::size_t n = std::min(buffer.size(), e.bytes.size());
            std::copy_n(e.bytes.begin(), n, buffer.begin());
            out.length = static_cast<long>(e.bytes.size());
            out.sender = {0x7F000001u, ENET_UDP_PORT};
            return out;
        }
        if (blockWhenIdle) {
            std::unique_lock lock(m_mutex);
            m_blocked = true;
            m_wake.notify_all();
            m_wake.wait(lock, [this] { return m_cancelled.load(); });
            m_blocked = false;
            return {ReceiveOutcome::Kind::Cancelled};
        }
        m_clock.Advance(maxWait);
        return {ReceiveOutcome::Kind::TimedOut};
    }
    void Cancel() override {
        {
            std::lock_guard lock(m_mutex);
            m_cancelled = true;
        }
        m_wake.notify_all();
    }
    void Close() override {
        ++closes;
        m_open = false;
    }

    // With blockWhenIdle: waits (in real time, at most timeout) until a Receive is blocked.
    bool WaitUntilBlocked(std::chrono::milliseconds timeout) {
        std::unique_lock lock(m_mutex);
        return m_wake.wait_for(lock, timeout, [this] { return m_blocked; });
    }

    bool IsOpen() const { return m_open; }
    std::size_t Pending() const { return m_events.size(); }

    int opens = 0;
    int closes = 0;
    std::vector<std::vector<std::uint8_t>> sent;
    std::vector<Ipv4Endpoint> sentTo;
    std::vector<Duration> waits;

private:
    FakeClock& m_clock;
    std::deque<Event> m_events;
    TimePoint m_sentAt{};
    bool m_open = false;
    std::atomic<bool> m_cancelled{false};
    bool m_blocked = false;  // guarded by m_mutex
    std::mutex m_mutex;
    std::condition_variable m_wake;
};

}  // namespace quorvane::testing
