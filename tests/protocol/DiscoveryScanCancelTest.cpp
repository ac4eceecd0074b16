// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <future>

#include "DiscoveryScan.h"
#include "FakeClock.h"
#include "FakeTransport.h"
#include "Recorders.h"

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
    transport.blockWhenIdle = true;
    RecordingScanEvents events;
    DiscoveryScan scan{transport, clock, events, ScanOptions{}};

    std::future<ScanResult> running =
        std::async(std::launch::async, [&] { return scan.RunDiscovery(); });
    ASSERT_TRUE(transport.WaitUntilBlocked(30s));
    scan.Cancel();
    ASSERT_EQ(running.wait_for(30s), std::future_status::ready);
    const ScanResult result = running.get();
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(transport.waits.size(), 1u);
    EXPECT_EQ(transport.closes, 1);
}

// Cancel racing the start of the scan: whichever comes first, the scan ends.
TEST(DiscoveryScanCancel, CancelRacingTheStartStillEndsTheScan) {
    for (int round = 0; round < 20; ++round) {
        FakeClock clock;
        FakeTransport transport{clock};
        transport.blockWhenIdle = true;
        RecordingScanEvents events;
        DiscoveryScan scan{transport, clock, events, ScanOptions{}};
        std::future<ScanResult> running =
            std::async(std::launch::async, [&] { return scan.RunDiscovery(); });
        scan.Cancel();
        ASSERT_EQ(running.wait_for(30s), std::future_status::ready) << "round " << round;
        EXPECT_TRUE(running.get().cancelled);
    }
}

}  // namespace
}  // namespace quorvane
