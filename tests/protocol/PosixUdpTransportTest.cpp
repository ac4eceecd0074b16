// SPDX-License-Identifier: MIT
// On loopback only: every datagram here goes to 127.0.0.x on ports the system chose.
#include <gtest/gtest.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>
#include <vector>

#include "LoopbackPeer.h"
#include "protocol/EnetPacket.h"
#include "protocol/PosixUdpTransport.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using Kind = ReceiveOutcome::Kind;

using testing::kLoopback;
using Peer = testing::LoopbackPeer;

class PosixUdpTransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(peer.Ok());
        ASSERT_FALSE(transport.Open().has_value());
        port = transport.LocalPort();
        ASSERT_NE(port, 0);
    }

    PosixUdpTransport transport;
    Peer peer;
    std::uint16_t port = 0;
    PacketBytes buffer{};
};

TEST_F(PosixUdpTransportTest, ReportsTheRealLengthOfEveryDatagram) {
    ASSERT_EQ(peer.SendTo(118, port), 118);
    ASSERT_EQ(peer.SendTo(60, port), 60);
    ASSERT_EQ(peer.SendTo(117, port, kLoopback, 0x33), 117);
    const ReceiveOutcome big = transport.Receive(buffer, 1000ms);
    EXPECT_EQ(big.kind, Kind::Datagram);
    EXPECT_EQ(big.length, 118);  // not the 117 a truncating read would give
    const ReceiveOutcome small = transport.Receive(buffer, 1000ms);
    EXPECT_EQ(small.kind, Kind::Datagram);
    EXPECT_EQ(small.length, 60);
    const ReceiveOutcome exact = transport.Receive(buffer, 1000ms);
    EXPECT_EQ(exact.kind, Kind::Datagram);
    EXPECT_EQ(exact.length, 117);
    PacketBytes expected;
    expected.fill(0x33);
    EXPECT_EQ(buffer, expected);
    EXPECT_EQ(exact.sender, (Ipv4Endpoint{kLoopback, peer.Port()}));
    EXPECT_EQ(exact.interfaceIndex, static_cast<int>(::if_nametoindex("lo")));
}

TEST_F(PosixUdpTransportTest, QuietSocketTimesOut) {
    EXPECT_EQ(transport.Receive(buffer, 20ms).kind, Kind::TimedOut);
}

TEST_F(PosixUdpTransportTest, SendsTheWholeDatagram) {
    const PacketBytes request = ToBytes(MakeDiscoveryRequest());
    const SendOutcome sent = transport.SendTo(request, {kLoopback, peer.Port()});
    EXPECT_EQ(sent.result, 117);
    std::vector<std::uint8_t> got;
    ASSERT_EQ(peer.Receive(got), 117);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), request.begin()));
}

// Bound to the any-address, so a datagram for any local address reaches it (on a LAN, replies
// sent by broadcast too).
TEST_F(PosixUdpTransportTest, ReceivesOnEveryLocalAddress) {
    ASSERT_EQ(peer.SendTo(117, port, 0x7F000002), 117);  // 127.0.0.2
    const ReceiveOutcome got = transport.Receive(buffer, 1000ms);
    EXPECT_EQ(got.kind, Kind::Datagram);
    EXPECT_EQ(got.length, 117);
}

TEST_F(PosixUdpTransportTest, GrantsAReceiveBufferLargerThanTheDefault) {
    const int plain = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(plain, 0);
    int standard = 0;
    socklen_t len = sizeof standard;
    ASSERT_EQ(::getsockopt(plain, SOL_SOCKET, SO_RCVBUF, &standard, &len), 0);
    ::close(plain);
    EXPECT_GT(transport.GrantedReceiveBuffer(), standard);
}

// Regression: with the default receive buffer most of a burst of a few hundred replies was
// dropped by the kernel before the scan could read it.
TEST_F(PosixUdpTransportTest, KeepsABurstOf300Replies) {
    for (int i = 0; i < 300; ++i) ASSERT_EQ(peer.SendTo(117, port), 117);
    int received = 0;
    while (transport.Receive(buffer, 200ms).kind == Kind::Datagram) ++received;
    EXPECT_EQ(received, 300);
}

TEST_F(PosixUdpTransportTest, CancelFromAnotherThreadWakesALongWait) {
    std::promise<void> started;
    std::future<ReceiveOutcome> waiting = std::async(std::launch::async, [&] {
        started.set_value();
        PacketBytes b{};
        return transport.Receive(b, 120s);
    });
    started.get_future().wait();
    std::this_thread::sleep_for(50ms);  // most likely inside poll by now; either way it must wake
    const auto before = std::chrono::steady_clock::now();
    transport.Cancel();
    ASSERT_EQ(waiting.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(waiting.get().kind, Kind::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 30s);
}

// Regression: the wait went to poll() as an int, so a wait of 2^32 + 5 ms became 5 ms and a
// negative one became an endless wait.
TEST_F(PosixUdpTransportTest, WaitsBeyondPollsRangeAreNotWrappedAround) {
    std::future<ReceiveOutcome> negative =
        std::async(std::launch::async, [&] { return transport.Receive(buffer, Duration(-5)); });
    const bool negativeReturned = negative.wait_for(20s) == std::future_status::ready;
    if (!negativeReturned) transport.Cancel();  // release the wait so that the test can end
    ASSERT_TRUE(negativeReturned);
    EXPECT_EQ(negative.get().kind, Kind::TimedOut);

    std::future<ReceiveOutcome> huge = std::async(std::launch::async, [&] {
        PacketBytes b{};
        return transport.Receive(b, Duration((1LL << 32) + 5));
    });
    std::this_thread::sleep_for(200ms);
    transport.Cancel();
    ASSERT_EQ(huge.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(huge.get().kind, Kind::Cancelled);  // still waiting when cancelled, not timed out
}

TEST_F(PosixUdpTransportTest, StaysCancelledEvenWithADatagramWaiting) {
    transport.Cancel();
    ASSERT_EQ(peer.SendTo(117, port), 117);
    EXPECT_EQ(transport.Receive(buffer, 1000ms).kind, Kind::Cancelled);
    EXPECT_EQ(transport.Receive(buffer, 1000ms).kind, Kind::Cancelled);
}

TEST(PosixUdpTransport, CancelBeforeOpenIsKept) {
    PosixUdpTransport transport;
    transport.Cancel();
    ASSERT_FALSE(transport.Open().has_value());
    PacketBytes buffer{};
    EXPECT_EQ(transport.Receive(buffer, 1000ms).kind, ReceiveOutcome::Kind::Cancelled);
}

TEST(PosixUdpTransport, NothingBeforeOpenAndAfterClose) {
    PosixUdpTransport transport;
    EXPECT_EQ(transport.LocalPort(), 0);
    EXPECT_EQ(transport.GrantedReceiveBuffer(), 0);
    ASSERT_FALSE(transport.Open().has_value());
    EXPECT_NE(transport.LocalPort(), 0);
    transport.Close();
    EXPECT_EQ(transport.LocalPort(), 0);
}

}  // namespace
}  // namespace quorvane
