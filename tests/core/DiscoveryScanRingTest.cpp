// SPDX-License-Identifier: MIT
// The scan over a transport that receives on a thread of its own: the receiving thread drains
// the transport while the scan's work holds it up. The transport hands over what a test queued;
// the assertions count replies, never time.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Recorders.h"
#include "core/discovery/DiscoveryScan.h"
#include "core/network/ErrorText.h"
#include "support/Board.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;

// A transport that receives concurrently: ReceiveMany hands over at most chunk of the datagrams
// queued, or waits (in real time, at most its wait) for more, a Wake or a Cancel.
class QueueTransport final : public UdpTransport {
public:
    explicit QueueTransport(std::size_t chunk) : m_chunk(chunk) {}

    void Queue(std::vector<ReceivedDatagram> datagrams, std::optional<int> errorFirst = {}) {
        {
            std::lock_guard lock(m_mutex);
            if (errorFirst) m_errors.push_back(*errorFirst);
            m_queue.insert(m_queue.end(), datagrams.begin(), datagrams.end());
        }
        m_changed.notify_all();
    }
    // Waits until everything queued was read and the reader waits again: all it read is pushed.
    bool WaitUntilDrained(std::chrono::milliseconds timeout) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(
            lock, timeout, [this] { return m_queue.empty() && m_errors.empty() && m_waiting; });
    }

    std::optional<SetupFailure> Open() override { return std::nullopt; }
    SendOutcome SendTo(std::span<const std::uint8_t> datagram, Ipv4Endpoint, unsigned) override {
        std::lock_guard lock(m_mutex);
        ++sent;
        return {static_cast<long>(datagram.size()), 0};
    }
    ReceiveBatch ReceiveMany(std::span<ReceivedDatagram> out, Duration maxWait) override {
        std::unique_lock lock(m_mutex);
        ReceiveBatch batch;
        const auto ready = [this] {
            return m_cancelled || m_woken || !m_queue.empty() || !m_errors.empty();
        };
        if (!ready()) {
            m_waiting = true;
            m_changed.notify_all();
            m_changed.wait_for(lock, maxWait, ready);
            m_waiting = false;
        }
        if (m_cancelled) {
            batch.kind = ReceiveBatch::Kind::Cancelled;
        } else if (!m_errors.empty()) {
            batch.kind = ReceiveBatch::Kind::Failed;
            batch.error = m_errors.front();
            m_errors.pop_front();
        } else if (!m_queue.empty()) {
            batch.kind = ReceiveBatch::Kind::Datagrams;
            batch.droppedTotal = droppedTotal;
            while (batch.count < std::min(out.size(), m_chunk) && !m_queue.empty()) {
                out[batch.count++] = m_queue.front();
                m_queue.pop_front();
            }
        } else {
            batch.kind = ReceiveBatch::Kind::TimedOut;
        }
        m_woken = false;
        return batch;
    }
    void Cancel() override {
        {
            std::lock_guard lock(m_mutex);
            m_cancelled = true;
        }
        m_changed.notify_all();
    }
    void Wake() override {
        {
            std::lock_guard lock(m_mutex);
            m_woken = true;
        }
        m_changed.notify_all();
    }
    bool ReceivesConcurrently() const override { return true; }
    void Close() override {
        std::lock_guard lock(m_mutex);
        ++closes;
        closedWhileReading = closedWhileReading || m_waiting;
    }

    // Read before the scan starts and after it ends.
    std::optional<std::uint32_t> droppedTotal;
    int sent = 0;
    int closes = 0;
    bool closedWhileReading = false;

private:
    const std::size_t m_chunk;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<ReceivedDatagram> m_queue;
    std::deque<int> m_errors;
    bool m_waiting = false;
    bool m_woken = false;
    bool m_cancelled = false;
};

// Replies from count boards, MACs 02-00-00-00-xx-xx from first on.
std::vector<ReceivedDatagram> Replies(int first, int count) {
    std::vector<ReceivedDatagram> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        testing::Board board;
        board.mac = {0x02,
                     0,
                     0,
                     0,
                     static_cast<std::uint8_t>((first + i) >> 8),
                     static_cast<std::uint8_t>(first + i)};
        out[static_cast<std::size_t>(i)].bytes = ToBytes(board.Wire());
        out[static_cast<std::size_t>(i)].length = static_cast<long>(ENET_PACKET_SIZE);
    }
    return out;
}

// Scan events whose handling of the first reply waits until the test lets it go on: the scan
// falls behind while the receiving thread reads everything.
class StalledEvents final : public ScanEvents {
public:
    void OnLog(LogLevel level, const std::string& text) override {
        if (level >= LogLevel::Shown) shown.push_back(text);
    }
    void OnReceiving() override {
        ++receivingCalls;
        receivingOn = std::this_thread::get_id();
        repliesBeforeReceiving = macs.size();
    }
    void OnReply(const ScanReply& reply) override {
        macs.push_back(MacKey(reply.record.mac));
        if (macs.size() == 1) {
            std::unique_lock lock(m_mutex);
            m_released.wait_for(lock, 60s, [this] { return m_goOn; });
        }
    }
    void GoOn() {
        {
            std::lock_guard lock(m_mutex);
            m_goOn = true;
        }
        m_released.notify_all();
    }

    // The scan's thread only, read after it ended.
    std::vector<std::uint64_t> macs;
    std::vector<std::string> shown;
    int receivingCalls = 0;
    std::thread::id receivingOn;
    std::size_t repliesBeforeReceiving = 0;

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_goOn = false;
};

struct RingCase {
    const char* name;
    std::size_t ringRecords;
    int replies;
    std::size_t kept;       // replies the scan reports
    std::uint64_t dropped;  // by the scan, its ring full
};

class DiscoveryScanRing : public ::testing::TestWithParam<RingCase> {};

// The scan handles nothing until every reply has been read, in chunks of 64: a ring that holds
// them all gives every one, in order; a smaller one keeps what fits, counts the rest and says so,
// beside the kernel's own count.
TEST_P(DiscoveryScanRing, ReadsOnWhileTheScanFallsBehind) {
    const RingCase& c = GetParam();
    QueueTransport transport(64);
    transport.droppedTotal = 17;
    SteadyClock clock;
    StalledEvents events;
    ScanOptions options;
    options.window = 120s;
    // Without the Wake that ends the receiving thread, its wait would outlast the test.
    options.maxWait = Duration{3600 * 1000};
    options.expect = c.kept;
    options.ringRecords = c.ringRecords;
    DiscoveryScan scan{transport, clock, events, options};
    transport.Queue(Replies(0, c.replies));

    std::thread::id scanThread;
    std::future<ScanResult> running = std::async(std::launch::async, [&] {
        scanThread = std::this_thread::get_id();
        return scan.RunDiscovery();
    });
    const bool drained = transport.WaitUntilDrained(60s);
    events.GoOn();
    const bool ended = running.wait_for(60s) == std::future_status::ready;
    if (!ended) scan.Cancel();
    ASSERT_TRUE(drained);
    ASSERT_TRUE(ended);
    const ScanResult result = running.get();

    EXPECT_TRUE(result.stoppedEarly);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.droppedByScan, c.dropped);
    EXPECT_EQ(result.droppedBySystem, 17u);
    EXPECT_EQ(result.ringPeak, c.kept);
    std::vector<std::uint64_t> expected;
    for (const ReceivedDatagram& d : Replies(0, static_cast<int>(c.kept)))
        expected.push_back(MacKey(FromBytes(d.bytes).mac));
    EXPECT_EQ(events.macs, expected);
    std::vector<std::string> shown{DroppedRepliesText(17)};
    if (c.dropped > 0) shown.push_back(RingDroppedRepliesText(c.dropped, c.ringRecords));
    EXPECT_EQ(events.shown, shown);
    EXPECT_EQ(transport.closes, 1);
    EXPECT_FALSE(transport.closedWhileReading);  // the receiving thread ended first
    // Told once, on the scan's own thread, before the first reply.
    EXPECT_EQ(events.receivingCalls, 1);
    EXPECT_EQ(events.receivingOn, scanThread);
    EXPECT_EQ(events.repliesBeforeReceiving, 0u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DiscoveryScanRing,
                         ::testing::Values(RingCase{"AllFit", 4096, 3000, 3000, 0},
                                           RingCase{"RingFull", 200, 3000, 200, 2800}),
                         [](const auto& info) { return std::string(info.param.name); });

// A failed read is logged in its turn, before the replies read after it.
TEST(DiscoveryScanRingThread, FailureIsLoggedInItsTurn) {
    QueueTransport transport(512);
    SteadyClock clock;
    testing::RecordingScanEvents events;
    ScanOptions options;
    options.window = 120s;
    options.expect = 3;
    options.errorPause = Duration{1};
    DiscoveryScan scan{transport, clock, events, options};
    transport.Queue(Replies(0, 3), ECONNREFUSED);

    std::future<ScanResult> running =
        std::async(std::launch::async, [&] { return scan.RunDiscovery(); });
    const bool ended = running.wait_for(60s) == std::future_status::ready;
    if (!ended) scan.Cancel();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(running.get().stoppedEarly);
    ASSERT_EQ(events.devices.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(events.devices[i].mac[5], i);
    const std::string failure = "recvfrom(-1) error = " + GetErrorText(ECONNREFUSED);
    EXPECT_EQ(events.ShownNotes(), std::vector<std::string>{failure});
    ASSERT_EQ(events.sink.lines.size(), 4u);  // the failure, then the three device lines
    EXPECT_EQ(events.sink.lines.front(), failure);
}

// A scan waiting on a quiet network ends as soon as it is cancelled, its receiving thread first.
TEST(DiscoveryScanRingThread, CancelEndsAWaitOnAQuietNetwork) {
    QueueTransport transport(512);
    SteadyClock clock;
    testing::RecordingScanEvents events;
    ScanOptions options;
    options.window = 120s;
    options.maxWait = Duration{3600 * 1000};
    DiscoveryScan scan{transport, clock, events, options};

    std::future<ScanResult> running =
        std::async(std::launch::async, [&] { return scan.RunDiscovery(); });
    const bool waiting = transport.WaitUntilDrained(60s);
    scan.Cancel();
    ASSERT_TRUE(waiting);
    ASSERT_EQ(running.wait_for(60s), std::future_status::ready);
    const ScanResult result = running.get();
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(transport.sent, 1);
    EXPECT_EQ(transport.closes, 1);
    EXPECT_FALSE(transport.closedWhileReading);
}

}  // namespace
}  // namespace quorvane
