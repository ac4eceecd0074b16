// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "FakeClock.h"
#include "core/network/UdpTransport.h"
#include "core/wire/BoardRecord.h"

namespace quorvane::testing {

// A scripted transport on a fake clock. Each scripted event arrives at a time after the first
// send since Open; ReceiveMany returns the next one that is due within its wait, with every
// further datagram due by then (as a drain of a socket would), or advances the clock by the
// whole wait and reports a time-out.
class FakeTransport final : public UdpTransport {
public:
    enum class Kind { Datagram, Failed };
    struct Event {
        Duration at;  // time after the request was sent
        Kind kind = Kind::Datagram;
        std::vector<std::uint8_t> bytes;  // Datagram
        int error = 0;                    // Failed
        Ipv4Endpoint sender{0x7F000001u, ENET_UDP_PORT};
        unsigned interfaceIndex = 0;
    };

    explicit FakeTransport(FakeClock& clock) : m_clock(clock) {}

    // Set-up and send failures to simulate: every send, or the sends through one interface.
    std::optional<SetupFailure> openFailure;
    std::optional<int> sendError;
    std::map<unsigned, int> sendErrorVia;
    // The kernel's drop count to report with each batch, when set.
    std::optional<std::uint32_t> droppedTotal;
    // Called at each ReceiveMany, before it waits: lets a test act at a given moment (cancel, say).
    std::function<void(int receiveCall)> onReceive;
    // When set, a ReceiveMany with nothing due blocks (in real time) until Cancel, as a quiet
    // network would hold a real scan; for tests that stop a scan from another thread.
    bool blockWhenIdle = false;

    void AddDatagram(Duration at, std::vector<std::uint8_t> bytes,
                     Ipv4Endpoint sender = {0x7F000001u, ENET_UDP_PORT},
                     unsigned interfaceIndex = 0) {
        m_events.push_back({at, Kind::Datagram, std::move(bytes), 0, sender, interfaceIndex});
    }
    void AddReply(Duration at, const BoardRecord& wireForm,
                  Ipv4Endpoint sender = {0x7F000001u, ENET_UDP_PORT}, unsigned interfaceIndex = 0) {
        auto b = ToBytes(wireForm);
        AddDatagram(at, {b.begin(), b.end()}, sender, interfaceIndex);
    }
    void AddError(Duration at, int error) { m_events.push_back({at, Kind::Failed, {}, error}); }

    std::optional<SetupFailure> Open() override {
        ++opens;
        m_sentSinceOpen = false;
        if (!openFailure) m_open = true;
        return openFailure;
    }
    SendOutcome SendTo(std::span<const std::uint8_t> datagram, Ipv4Endpoint to,
                       unsigned viaInterface) override {
        sent.emplace_back(datagram.begin(), datagram.end());
        sentTo.push_back(to);
        sentVia.push_back(viaInterface);
        sentAt.push_back(m_clock.Now());
        if (!m_sentSinceOpen) m_sentAt = m_clock.Now();
        m_sentSinceOpen = true;
        if (const auto failing = sendErrorVia.find(viaInterface); failing != sendErrorVia.end())
            return {-1, failing->second};
        if (sendError) return {-1, *sendError};
        return {static_cast<long>(datagram.size()), 0};
    }
    ReceiveBatch ReceiveMany(std::span<ReceivedDatagram> out, Duration maxWait) override {
        waits.push_back(maxWait);
        if (onReceive) onReceive(static_cast<int>(waits.size()) - 1);
        if (m_cancelled) return Just(ReceiveBatch::Kind::Cancelled);
        const TimePoint limit = m_clock.Now() + maxWait;
        if (!m_events.empty() && m_sentAt + m_events.front().at <= limit) {
            const TimePoint due = m_sentAt + m_events.front().at;
            if (due > m_clock.Now())
                m_clock.Advance(std::chrono::duration_cast<Duration>(due - m_clock.Now()));
            ReceiveBatch batch;
            if (m_events.front().kind == Kind::Failed) {
                batch.kind = ReceiveBatch::Kind::Failed;
                batch.error = m_events.front().error;
                m_events.pop_front();
                return batch;
            }
            batch.kind = ReceiveBatch::Kind::Datagrams;
            batch.droppedTotal = droppedTotal;
            while (batch.count < out.size() && !m_events.empty() &&
                   m_events.front().kind == Kind::Datagram &&
                   m_sentAt + m_events.front().at <= m_clock.Now()) {
                Event e = std::move(m_events.front());
                m_events.pop_front();
                ReceivedDatagram& slot = out[batch.count++];
                slot.bytes = {};
                const std::size_t n = std::min(slot.bytes.size(), e.bytes.size());
                std::copy_n(e.bytes.begin(), n, slot.bytes.begin());
                slot.length = static_cast<long>(e.bytes.size());
                slot.sender = e.sender;
                slot.interfaceIndex = e.interfaceIndex;
            }
            batches.push_back(batch.count);
            return batch;
        }
        if (blockWhenIdle) {
            std::unique_lock lock(m_mutex);
            m_blocked = true;
            m_wake.notify_all();
            m_wake.wait(lock, [this] { return m_cancelled.load(); });
            m_blocked = false;
            return Just(ReceiveBatch::Kind::Cancelled);
        }
        m_clock.Advance(maxWait);
        return Just(ReceiveBatch::Kind::TimedOut);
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
    std::vector<unsigned> sentVia;
    std::vector<TimePoint> sentAt;
    std::vector<Duration> waits;
    std::vector<std::size_t> batches;  // datagrams handed over by each batch

private:
    static ReceiveBatch Just(ReceiveBatch::Kind kind) {
        ReceiveBatch batch;
        batch.kind = kind;
        return batch;
    }

    FakeClock& m_clock;
    std::deque<Event> m_events;
    TimePoint m_sentAt{};
    bool m_sentSinceOpen = false;
    bool m_open = false;
    std::atomic<bool> m_cancelled{false};
    bool m_blocked = false;  // guarded by m_mutex
    std::mutex m_mutex;
    std::condition_variable m_wake;
};

}  // namespace quorvane::testing
