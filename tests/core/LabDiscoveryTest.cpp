// SPDX-License-Identifier: MIT
// A real scan to 255.255.255.255 inside the private network namespace that tests/lab/lab-run
// makes; it refuses to broadcast anywhere else.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Recorders.h"
#include "core/discovery/DiscoveryScan.h"
#include "core/network/PosixUdpTransport.h"
#include "core/wire/TextField.h"
#include "lab/LabCheck.h"
#include "support/Board.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;


// Boards on port 10004 of this namespace: answers the first request with a burst of unicast
// replies and one more sent by broadcast.
class Responder {
public:
    // Binding happens here, before any thread runs, so a request sent right after Start() waits in
    // the socket's queue even if Serve() has not reached its receive yet.
    explicit Responder(int replies) : m_replies(replies) {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        // Bounds the wait for a request to ten seconds; without it a scan that sends nothing would
        // leave Join() and the destructor blocked.
        const timeval wait{10, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(ENET_UDP_PORT);
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        m_bound = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0;
    }
    // The thread is joined before the descriptor is closed, since Serve() still uses it. After an
    // explicit Join() the thread is no longer joinable and this step is skipped.
    ~Responder() {
        if (m_thread.joinable()) m_thread.join();
        if (m_fd >= 0) ::close(m_fd);
    }

    bool Bound() const { return m_bound; }
    void Start() {
        m_thread = std::thread([this] { Serve(); });
    }
    // Valid once after Start(); joining a thread that is not joinable throws std::system_error.
    void Join() { m_thread.join(); }

    // The serving thread writes request and sent without a lock, so they may be read only after
    // Join().
    std::vector<std::uint8_t> request;
    int sent = 0;

private:
    void Serve() {
        std::uint8_t bytes[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const long n =
            ::recvfrom(m_fd, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&from), &len);
        // On a timeout request stays empty and sent stays 0, which the test's count then reports.
        if (n < 0) return;
        request.assign(bytes, bytes + n);
        for (int i = 0; i < m_replies; ++i) {
            char serial[16];
            // The number is padded to five digits, so reply 7 carries LAB00007 and the test can
            // rebuild each serial from its index.
            std::snprintf(serial, sizeof serial, "LAB%05d", i);
            const testing::Board board{.serialNumber = serial, .deviceName = "Lab board"};
            if (Send(board.Wire(), from)) ++sent;
        }
        // Copying the sender's address keeps its port, so the broadcast reply goes to the port the
        // request came from.
        sockaddr_in everyone = from;
        everyone.sin_addr.s_addr = htonl(INADDR_BROADCAST);
        const testing::Board byBroadcast{.serialNumber = "BCAST",
                                         .deviceName = "Answered by broadcast"};
        if (Send(byBroadcast.Wire(), everyone)) ++sent;
    }
    bool Send(const BoardRecord& reply, const sockaddr_in& to) {
        // Counts as sent only if the whole record went out in one datagram.
        const PacketBytes b = ToBytes(reply);
        return ::sendto(m_fd, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                        sizeof to) == static_cast<long>(b.size());
    }

    int m_fd = -1;
    bool m_bound = false;
    int m_replies;
    std::thread m_thread;
};

TEST(LabDiscovery, BroadcastScanKeepsEveryReplyOfABurst) {
    if (!lab::InsidePrivateLab()) GTEST_SKIP() << "broadcasts only inside the lab (tests/lab/lab-run)";
    Responder boards(300);
    ASSERT_TRUE(boards.Bound());
    boards.Start();

    PosixUdpTransport transport;
    SteadyClock clock;
    testing::RecordingScanEvents events;
    DiscoveryScan scan{transport, clock, events, ScanOptions{.window = 2000ms}};
    const ScanResult result = scan.RunDiscovery();
    // Ends the thread's writes to sent and request before the checks below read them.
    boards.Join();

    EXPECT_EQ(result.status, 0);
    // 300 unicast replies and the one by broadcast. Checking this first separates a reply that was
    // not sent from one the scan lost.
    EXPECT_EQ(boards.sent, 301);
    const PacketBytes expected = ToBytes(MakeDiscoveryRequest());
    EXPECT_EQ(boards.request, std::vector<std::uint8_t>(expected.begin(), expected.end()));
    EXPECT_TRUE(events.ShownNotes().empty());

    std::map<std::string, int> seen;
    std::vector<std::string> unicastOrder;
    for (const BoardRecord& r : events.devices) {
        const std::string serial = FieldBytes(r.serialNumber, ENET_SERIAL_LEN);
        // Only the first sighting of a serial enters the order; repeats still raise its count, so
        // duplicates are caught separately below.
        if (++seen[serial] == 1 && serial != "BCAST") unicastOrder.push_back(serial);
    }
    // Stops the test on a wrong count, because the loop indexes unicastOrder up to 299.
    ASSERT_EQ(unicastOrder.size(), 300u);
    for (int i = 0; i < 300; ++i) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "LAB%05d", i);
        EXPECT_EQ(unicastOrder[i], serial);
        EXPECT_EQ(seen[serial], 1) << serial;
    }
    // A reply sent to 255.255.255.255 reaches the scan's socket as well.
    EXPECT_GE(seen["BCAST"], 1);
    EXPECT_EQ(result.boardsKept, events.devices.size());
}

}  // namespace
}  // namespace quorvane
