// SPDX-License-Identifier: MIT
// On loopback only: every datagram here goes to 127.0.0.x on ports the system chose.
#include <gtest/gtest.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <thread>
#include <vector>

#include "LoopbackPeer.h"
#include "core/network/PosixUdpTransport.h"
#include "core/wire/BoardRecord.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using Kind = ReceiveBatch::Kind;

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

    // Waits at most wait and reads one datagram (a batch of one).
    ReceiveBatch ReadOne(Duration wait) { return transport.ReceiveMany(std::span(&one, 1), wait); }

    // Sends count datagrams of 117 bytes, the i-th to address(i) and filled with fill(i), then
    // reads until the socket is quiet; how many were read.
    template <typename Address, typename Fill>
    std::size_t SendThenReadAll(std::size_t count, Address address, Fill fill) {
        for (std::size_t i = 0; i < count; ++i) {
            if (peer.SendTo(117, port, address(i), fill(i)) != 117) {
                ADD_FAILURE() << "send " << i << " failed";
                return 0;
            }
        }
        std::vector<ReceivedDatagram> batch(512);
        std::size_t got = 0;
        for (ReceiveBatch b; (b = transport.ReceiveMany(batch, 200ms)).kind == Kind::Datagrams;)
            got += b.count;
        return got;
    }

    PosixUdpTransport transport;
    Peer peer;
    std::uint16_t port = 0;
    ReceivedDatagram one{};
};

// One wake reads every datagram waiting, each with its real length, sender and interface.
TEST_F(PosixUdpTransportTest, ReadsEverythingWaitingWithTheRealLengthOfEach) {
    ASSERT_EQ(peer.SendTo(118, port), 118);
    ASSERT_EQ(peer.SendTo(60, port), 60);
    ASSERT_EQ(peer.SendTo(117, port, kLoopback, 0x33), 117);
    std::this_thread::sleep_for(20ms);  // all three queued before the read
    std::vector<ReceivedDatagram> batch(8);
    const ReceiveBatch got = transport.ReceiveMany(batch, 1000ms);
    ASSERT_EQ(got.kind, Kind::Datagrams);
    ASSERT_EQ(got.count, 3u);
    EXPECT_EQ(batch[0].length, 118);  // not the 117 a truncating read would give
    EXPECT_EQ(batch[1].length, 60);
    EXPECT_EQ(batch[2].length, 117);
    PacketBytes expected;
    expected.fill(0x33);
    EXPECT_EQ(batch[2].bytes, expected);
    EXPECT_EQ(batch[2].sender, (Ipv4Endpoint{kLoopback, peer.Port()}));
    EXPECT_EQ(batch[2].interfaceIndex, ::if_nametoindex("lo"));
    EXPECT_EQ(transport.DroppedTotal(), 0u);
}

// Reads into the same buffer again and again, and now and then into another: every datagram
// read has its own length, bytes, sender and interface, whatever an earlier read left in the
// same place.
TEST_F(PosixUdpTransportTest, EveryReadGivesEachDatagramItsOwnSenderAndInterface) {
    Peer second;
    ASSERT_TRUE(second.Ok());
    struct Round {
        int count;
        std::size_t size;
        bool fromSecond;
        bool otherBuffer;
    };
    const std::vector<Round> rounds = {
        {3, 117, false, false}, {2, 60, true, false},  {4, 117, false, false},
        {1, 118, true, true},   {3, 117, true, false}, {1, 117, false, false},
    };
    std::vector<ReceivedDatagram> buffer(6);
    std::vector<ReceivedDatagram> other(6);  // the same size, elsewhere
    for (std::size_t r = 0; r < rounds.size(); ++r) {
        SCOPED_TRACE(r);
        const Round& round = rounds[r];
        Peer& from = round.fromSecond ? second : peer;
        const auto fill = static_cast<std::uint8_t>(0x10 + r);
        for (int i = 0; i < round.count; ++i) {
            ASSERT_EQ(from.SendTo(round.size, port, kLoopback, fill),
                      static_cast<long>(round.size));
        }
        std::this_thread::sleep_for(20ms);  // all queued before the read
        std::vector<ReceivedDatagram>& into = round.otherBuffer ? other : buffer;
        const ReceiveBatch got = transport.ReceiveMany(into, 1000ms);
        ASSERT_EQ(got.kind, Kind::Datagrams);
        ASSERT_EQ(got.count, static_cast<std::size_t>(round.count));
        for (std::size_t i = 0; i < got.count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(into[i].length, static_cast<long>(round.size));
            EXPECT_EQ(into[i].bytes[0], fill);
            EXPECT_EQ(into[i].bytes[std::min(round.size, into[i].bytes.size()) - 1], fill);
            EXPECT_EQ(into[i].sender, (Ipv4Endpoint{kLoopback, from.Port()}));
            EXPECT_EQ(into[i].interfaceIndex, ::if_nametoindex("lo"));
        }
    }
}

TEST_F(PosixUdpTransportTest, ABatchStopsAtItsSizeAndTheRestWaits) {
    for (int i = 0; i < 5; ++i) ASSERT_EQ(peer.SendTo(117, port), 117);
    std::this_thread::sleep_for(20ms);
    std::vector<ReceivedDatagram> batch(3);
    EXPECT_EQ(transport.ReceiveMany(batch, 1000ms).count, 3u);
    EXPECT_EQ(transport.ReceiveMany(batch, 1000ms).count, 2u);
    EXPECT_EQ(ReadOne(20ms).kind, Kind::TimedOut);
}

TEST_F(PosixUdpTransportTest, QuietSocketTimesOut) {
    EXPECT_EQ(ReadOne(20ms).kind, Kind::TimedOut);
}

TEST_F(PosixUdpTransportTest, SendsTheWholeDatagramRoutedOrThroughAnInterface) {
    const PacketBytes request = ToBytes(MakeDiscoveryRequest());
    for (const unsigned via : {0u, ::if_nametoindex("lo")}) {
        SCOPED_TRACE(via);
        const SendOutcome sent = transport.SendTo(request, {kLoopback, peer.Port()}, via);
        EXPECT_EQ(sent.result, 117);
        std::vector<std::uint8_t> got;
        ASSERT_EQ(peer.Receive(got), 117);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), request.begin()));
    }
}

TEST_F(PosixUdpTransportTest, ASendThroughAMissingInterfaceFailsWithItsError) {
    const PacketBytes request = ToBytes(MakeDiscoveryRequest());
    const SendOutcome sent = transport.SendTo(request, {kLoopback, peer.Port()}, 99999);
    EXPECT_EQ(sent.result, -1);
    EXPECT_NE(sent.error, 0);
}

// Bound to the any-address, so a datagram for any local address reaches it (on a LAN, replies
// sent by broadcast too).
TEST_F(PosixUdpTransportTest, ReceivesOnEveryLocalAddress) {
    ASSERT_EQ(peer.SendTo(117, port, 0x7F000002), 117);  // 127.0.0.2
    const ReceiveBatch got = ReadOne(1000ms);
    EXPECT_EQ(got.kind, Kind::Datagrams);
    EXPECT_EQ(one.length, 117);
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
TEST_F(PosixUdpTransportTest, KeepsABurstOf300RepliesAndReadsThemInBatches) {
    for (int i = 0; i < 300; ++i) ASSERT_EQ(peer.SendTo(117, port), 117);
    std::vector<ReceivedDatagram> batch(128);
    std::size_t received = 0;
    int wakes = 0;
    for (ReceiveBatch got; (got = transport.ReceiveMany(batch, 200ms)).kind == Kind::Datagrams;) {
        received += got.count;
        ++wakes;
    }
    EXPECT_EQ(received, 300u);
    EXPECT_LE(wakes, 10);  // batches, not a wake per datagram
}

// Replies are spread over several sockets by their boards' MACs, so that a burst that overflows
// one socket's buffer is kept whole, and what the buffers drop is counted exactly.
TEST_F(PosixUdpTransportTest, SpreadsABurstOverItsQueuesAndCountsWhatTheyDrop) {
    ASSERT_EQ(transport.ReceiveQueues(), PosixUdpTransport::RECEIVE_QUEUES);
    std::size_t sent = 0;
    std::size_t received = 0;
    // count datagrams to this host whose MAC's last byte, like every other byte, is fill(i).
    const auto burst = [&](std::size_t count, auto fill) {
        const std::size_t got = SendThenReadAll(
            count, [](std::size_t) { return kLoopback; }, fill);
        sent += count;
        received += got;
        return got;
    };
    // One board: one socket, which holds this many.
    const std::size_t one = burst(60000, [](std::size_t) { return std::uint8_t{7}; });
    ASSERT_LT(one, 60000u);
    // Three times that from many boards: every one kept.
    EXPECT_EQ(burst(3 * one, [](std::size_t i) { return std::uint8_t(i); }), 3 * one);
    EXPECT_EQ(transport.DroppedTotal(), 60000 - one);
    // Eight times: the buffers overflow, and each reply is either read or counted.
    const std::size_t many = burst(8 * one, [](std::size_t i) { return std::uint8_t(i); });
    EXPECT_GT(many, 3 * one);
    ASSERT_TRUE(transport.DroppedTotal().has_value());
    EXPECT_EQ(received + *transport.DroppedTotal(), sent);
}

// Every socket on the port gets a copy of a broadcast: it is read once all the same, and the
// copies refused are not counted as dropped, whether the buffer overflows or not.
TEST_F(PosixUdpTransportTest, ReadsABroadcastOnceAndCountsOnlyItsRealDrops) {
    ASSERT_TRUE(peer.AllowBroadcast());
    constexpr Ipv4Address loopbackBroadcast = 0x7FFFFFFF;
    // Every other datagram to the loopback broadcast, the rest to this host.
    const auto burst = [&](std::size_t count) {
        return SendThenReadAll(
            count, [](std::size_t i) { return i % 2 ? loopbackBroadcast : kLoopback; },
            [](std::size_t i) { return static_cast<std::uint8_t>(i); });
    };
    EXPECT_EQ(burst(400), 400u);
    EXPECT_EQ(transport.DroppedTotal(), 0u);
    // Enough broadcasts to overflow the one socket that keeps them.
    const std::size_t got = burst(120000);
    ASSERT_LT(got, 120000u);
    EXPECT_EQ(got + transport.DroppedTotal().value_or(0), 120000u);
}

TEST_F(PosixUdpTransportTest, CancelFromAnotherThreadWakesALongWait) {
    std::promise<void> started;
    std::future<ReceiveBatch> waiting = std::async(std::launch::async, [&] {
        started.set_value();
        ReceivedDatagram b{};
        return transport.ReceiveMany(std::span(&b, 1), 120s);
    });
    started.get_future().wait();
    std::this_thread::sleep_for(50ms);  // most likely inside poll by now; either way it must wake
    const auto before = std::chrono::steady_clock::now();
    transport.Cancel();
    ASSERT_EQ(waiting.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(waiting.get().kind, Kind::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 30s);
}

// Wake ends the wait in progress, or else the next one, as a time-out; the transport reads on.
TEST_F(PosixUdpTransportTest, WakeEndsOneWaitWithoutCancelling) {
    std::promise<void> started;
    std::future<ReceiveBatch> waiting = std::async(std::launch::async, [&] {
        started.set_value();
        ReceivedDatagram b{};
        return transport.ReceiveMany(std::span(&b, 1), 120s);
    });
    started.get_future().wait();
    std::this_thread::sleep_for(50ms);  // most likely inside poll by now; either way it must wake
    transport.Wake();
    const bool woke = waiting.wait_for(30s) == std::future_status::ready;
    if (!woke) transport.Cancel();
    ASSERT_TRUE(woke);
    EXPECT_EQ(waiting.get().kind, Kind::TimedOut);

    transport.Wake();  // before the wait: the next one ends at once
    EXPECT_EQ(ReadOne(120s).kind, Kind::TimedOut);
    ASSERT_EQ(peer.SendTo(117, port), 117);
    EXPECT_EQ(ReadOne(1000ms).kind, Kind::Datagrams);
    EXPECT_EQ(ReadOne(20ms).kind, Kind::TimedOut);  // the wake was used up
}

// Regression: the wait went to poll() as an int, so a wait of 2^32 + 5 ms became 5 ms and a
// negative one became an endless wait.
TEST_F(PosixUdpTransportTest, WaitsBeyondPollsRangeAreNotWrappedAround) {
    std::future<ReceiveBatch> negative =
        std::async(std::launch::async, [&] { return ReadOne(Duration(-5)); });
    const bool negativeReturned = negative.wait_for(20s) == std::future_status::ready;
    if (!negativeReturned) transport.Cancel();  // release the wait so that the test can end
    ASSERT_TRUE(negativeReturned);
    EXPECT_EQ(negative.get().kind, Kind::TimedOut);

    std::future<ReceiveBatch> huge = std::async(std::launch::async, [&] {
        ReceivedDatagram b{};
        return transport.ReceiveMany(std::span(&b, 1), Duration((1LL << 32) + 5));
    });
    std::this_thread::sleep_for(200ms);
    transport.Cancel();
    ASSERT_EQ(huge.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(huge.get().kind, Kind::Cancelled);  // still waiting when cancelled, not timed out
}

TEST_F(PosixUdpTransportTest, StaysCancelledEvenWithADatagramWaiting) {
    transport.Cancel();
    ASSERT_EQ(peer.SendTo(117, port), 117);
    EXPECT_EQ(ReadOne(1000ms).kind, Kind::Cancelled);
    EXPECT_EQ(ReadOne(1000ms).kind, Kind::Cancelled);
}

TEST(PosixUdpTransport, CancelBeforeOpenIsKept) {
    PosixUdpTransport transport;
    transport.Cancel();
    ASSERT_FALSE(transport.Open().has_value());
    ReceivedDatagram buffer{};
    EXPECT_EQ(transport.ReceiveMany(std::span(&buffer, 1), 1000ms).kind, Kind::Cancelled);
}

TEST(PosixUdpTransport, NothingBeforeOpenAndAfterClose) {
    PosixUdpTransport transport;
    EXPECT_EQ(transport.LocalPort(), 0);
    EXPECT_EQ(transport.GrantedReceiveBuffer(), 0);
    EXPECT_EQ(transport.ReceiveQueues(), 0u);
    ASSERT_FALSE(transport.Open().has_value());
    EXPECT_NE(transport.LocalPort(), 0);
    transport.Close();
    EXPECT_EQ(transport.LocalPort(), 0);
    EXPECT_EQ(transport.ReceiveQueues(), 0u);
}

}  // namespace
}  // namespace quorvane
