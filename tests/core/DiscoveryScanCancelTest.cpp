// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackPeer.h"
#include "Recorders.h"
#include "core/discovery/DiscoveryScan.h"
#include "core/network/PosixUdpTransport.h"
#include "core/wire/TextField.h"
#include "support/Board.h"
#include "support/FakeClock.h"
#include "support/FakeTransport.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using testing::FakeClock;
using testing::FakeTransport;
using testing::RecordingScanEvents;

// A scan on its own thread, held in a wait by a quiet network, is stopped from this thread.
TEST(DiscoveryScanCancel, CancelFromAnotherThreadWakesAWaitingScan) {
    FakeClock clock;
    FakeTransport transport{clock};
    // Makes a receive with nothing to hand over really block, which gives the cancel a wait to
    // interrupt.
    transport.blockWhenIdle = true;
    RecordingScanEvents events;
    DiscoveryScan scan{transport, clock, events, ScanOptions{}};

    std::future<ScanResult> running =
        std::async(std::launch::async, [&] { return scan.RunDiscovery(); });
    // Cancelling before the scan is blocked would test the race at the start, which the next test
    // covers. The 30 seconds only bound a failing run.
    ASSERT_TRUE(transport.WaitUntilBlocked(30s));
    scan.Cancel();
    ASSERT_EQ(running.wait_for(30s), std::future_status::ready);
    const ScanResult result = running.get();
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.status, 0);
    // One wait in all: the scan did not go back to waiting after it was woken.
    EXPECT_EQ(transport.waits.size(), 1u);
    EXPECT_EQ(transport.closes, 1);
}

// Cancel racing the start of the scan: whichever comes first, the scan ends.
TEST(DiscoveryScanCancel, CancelRacingTheStartStillEndsTheScan) {
    // Repeated because the order of the two threads differs from run to run; each round gets its
    // own scan and transport.
    for (int round = 0; round < 20; ++round) {
        FakeClock clock;
        FakeTransport transport{clock};
        transport.blockWhenIdle = true;
        RecordingScanEvents events;
        DiscoveryScan scan{transport, clock, events, ScanOptions{}};
        std::future<ScanResult> running =
            std::async(std::launch::async, [&] { return scan.RunDiscovery(); });
        // Nothing is waited for first, so this may run before the scan has opened its transport or
        // while it is already receiving.
        scan.Cancel();
        ASSERT_EQ(running.wait_for(30s), std::future_status::ready) << "round " << round;
        EXPECT_TRUE(running.get().cancelled);
    }
}

// Boards() reported by a scan on another thread, with a wait for the first.
class SignallingEvents final : public ScanEvents {
public:
    void OnLog(LogLevel, const std::string&) override {}
    void OnBoard(const BoardRecord& record, const std::string&) override {
        {
            // Released before the notify below, so a woken waiter does not run straight into a
            // held mutex.
            std::lock_guard lock(m_mutex);
            m_devices.push_back(record);
        }
        m_changed.notify_all();
    }
    bool WaitForBoard(std::chrono::milliseconds timeout) {
        std::unique_lock lock(m_mutex);
        // The condition is checked before waiting, so a board reported earlier is not missed, and
        // again after each wake-up. False means the time ran out with no board.
        return m_changed.wait_for(lock, timeout, [this] { return !m_devices.empty(); });
    }
    std::vector<BoardRecord> Boards() {
        std::lock_guard lock(m_mutex);
        // Returns a copy made under the lock, since the scan's thread may still be adding to the
        // list.
        return m_devices;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<BoardRecord> m_devices;
};

// The real pieces together, on loopback: a scan with a long window hears its one board and stops
// as soon as it is cancelled, without waiting out the window.
TEST(DiscoveryScanCancel, RealScanOnLoopbackStopsWhenCancelled) {
    testing::LoopbackPeer board;
    ASSERT_TRUE(board.Ok());
    PosixUdpTransport transport;
    SteadyClock clock;
    SignallingEvents events;
    ScanOptions options;
    // The peer's own loopback address and port, so the request does not go out on a real network.
    options.targets = {ScanTarget{{testing::kLoopback, board.Port()}, 0, ""}};
    // Far longer than the 30 seconds allowed below, so a scan that ends in time ended because of
    // the cancel.
    options.window = 120s;
    DiscoveryScan scan{transport, clock, events, options};

    std::future<ScanResult> running =
        std::async(std::launch::async, [&] { return scan.RunDiscovery(); });
    std::vector<std::uint8_t> request;
    Ipv4Endpoint scanner{};
    long got = -1;
    // A negative result counts as nothing received yet and is tried again, ten times at most.
    for (int attempt = 0; attempt < 10 && got < 0; ++attempt)
        got = board.Receive(request, &scanner);
    const bool heard = got == static_cast<long>(ENET_PACKET_SIZE);
    bool answered = false;
    // A missing request is only noted here and asserted after the scan has ended. Returning now
    // would block in the future's destructor, which waits for a std::async task to finish.
    if (heard) {
        const std::vector<std::uint8_t> reply =
            testing::Board{.serialNumber = "LOOP1", .deviceName = "Loopback board"}.WireBytes();
        // The answer goes to the port the request came from, which is where the scan listens.
        board.Send(reply, {testing::kLoopback, scanner.port});
        answered = events.WaitForBoard(20s);
    }
    scan.Cancel();
    ASSERT_EQ(running.wait_for(30s), std::future_status::ready);
    const ScanResult result = running.get();
    ASSERT_TRUE(heard) << "no discovery request reached the board";
    EXPECT_TRUE(answered);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.status, 0);
    const std::vector<BoardRecord> devices = events.Boards();
    // Checked before the first element is read.
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(FieldBytes(devices[0].serialNumber, ENET_SERIAL_LEN), "LOOP1");
}

}  // namespace
}  // namespace quorvane
