// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/discovery/BoardTable.h"
#include "core/discovery/ScanTarget.h"
#include "core/log/LogLevel.h"
#include "core/network/Clock.h"
#include "core/network/NetworkInterface.h"
#include "core/network/ReceiveRing.h"
#include "core/network/ReceiveThread.h"
#include "core/network/UdpTransport.h"
#include "core/wire/BoardRecord.h"
#include "core/wire/Ipv4.h"

namespace quorvane {

// One reply of exactly 117 bytes, as a scan hands it on.
struct ScanReply {
    BoardRecord record{};  // received form
    ReplySource source;
    // Whether the reply is one of the first ScanOptions::maxBoards distinct replies (by sender
    // and bytes: a repeated reply is kept as often as it comes, counted once); every reply is
    // reported either way, so a lookup by MAC never misses its board.
    bool kept = true;
    // The reply's log line (BoardLine::Text). Built on request: most replies of a large scan
    // never need it.
    std::string Line() const;
};

// What a scan reports, from the thread that runs it. A GUI forwards each call to its UI thread.
class ScanEvents {
public:
    virtual ~ScanEvents() = default;
    // A log line: a Note, or a Shown error such as "recvfrom(-1) error = Message too long".
    virtual void OnLog(LogLevel level, const std::string& text) = 0;
    // Every reply. The default hands each kept reply to OnBoard with its line.
    virtual void OnReply(const ScanReply& reply) {
        if (reply.kept) OnBoard(reply.record, reply.Line());
    }
    // A kept reply, in received form, with its log line (see OnReply).
    virtual void OnBoard(const BoardRecord& record, const std::string& line) {
        (void)record;
        (void)line;
    }
    // Once, on the scan's thread, when its receiving thread has started (over a transport that
    // ReceivesConcurrently): from then on replies wait in the ring, not the socket, while this
    // thread works.
    virtual void OnReceiving() {}
    // After every wait: the time left in the window and the distinct boards (MACs) so far.
    virtual void OnProgress(Duration remaining, std::size_t boardsKept) {
        (void)remaining;
        (void)boardsKept;
    }
};

struct ScanOptions {
    // The requests to send; the default is the limited broadcast, routed by the system.
    std::vector<ScanTarget> targets{ScanTarget{{IPV4_LIMITED_BROADCAST, ENET_UDP_PORT}, 0, ""}};
    // The computer's interfaces, to name the interface each reply came in on.
    std::vector<NetworkInterface> interfaces{};
    Duration window{5000};   // how long the scan listens after sending its request
    Duration maxWait{1000};  // the longest single wait, so that quitting is seen within it
    Duration errorPause{
        1000};  // pause after a failed receive, so that a broken socket does not spin
    std::size_t maxBoards = 65536;  // replies kept at most; later ones are counted, not kept
    // Requests sent again after the first, spread evenly over the first half of the window.
    int retries = 0;
    // Stop as soon as this many distinct boards (MACs) answered; 0: listen the whole window.
    std::size_t expect = 0;
    // Stop once this long passed without a new board, after the first answered; off when unset.
    std::optional<Duration> quiet{};
    // A lookup of one board (info, configure): the stop rules count this MAC alone, so expect 1
    // ends the scan once it answered and quiet runs from its first reply; other boards' replies
    // neither end the scan nor keep it going. Every reply is still reported.
    std::optional<MacAddress> lookingFor{};
    std::size_t batchSize = 512;  // datagrams read per wake, and handled per turn of the loop
    // Where the transport ReceivesConcurrently, a thread drains it into a ring of this many
    // records, which the scan works from: the largest burst measured (65,536 replies from four
    // senders at once) fits whole even if the scan handled none of it meanwhile. 152 bytes a
    // record, 9.5 MiB reserved; only the pages the longest backlog reaches are ever touched.
    // 0: the scan reads on its own thread.
    std::size_t ringRecords = 65536;
};

struct ScanResult {
    // 0 after a completed scan; -1 when the socket could not be set up or no request could
    // leave at all.
    int status = 0;
    std::size_t boardsKept = 0;
    std::size_t boardsNotKept = 0;
    std::size_t distinctBoards = 0;  // MACs the stop rules counted (see lookingFor)
    std::size_t boardsHeard = 0;     // every MAC that answered, counted or not
    std::size_t requestsSent = 0;
    std::size_t requestsFailed = 0;
    std::uint32_t droppedBySystem = 0;  // replies the kernel dropped, receive buffer full
    std::uint64_t droppedByScan = 0;    // replies read but dropped, the receive ring full
    std::size_t ringPeak = 0;           // the most replies the receive ring held at once
    bool cancelled = false;
    bool stoppedEarly = false;  // --expect or --quiet ended it before the window
};

// One discovery scan: sends its requests, listens until the window ends (or a stop rule ends it
// sooner) and reports every reply of exactly 117 bytes. Run on one thread; Cancel from any
// other. Over a transport that ReceivesConcurrently, a thread of the scan's own drains the socket
// into a ring while the scan works (see ScanOptions::ringRecords); every event is still reported
// on the thread that runs the scan.
class DiscoveryScan {
public:
    DiscoveryScan(UdpTransport& transport, Clock& clock, ScanEvents& events, ScanOptions options);
    ~DiscoveryScan();
    DiscoveryScan(const DiscoveryScan&) = delete;
    DiscoveryScan& operator=(const DiscoveryScan&) = delete;

    ScanResult RunDiscovery();
    // Ends the scan at its next step; a wait in progress ends at once.
    void Cancel();
    bool IsCancelled() const { return m_quit.IsCancelled(); }

    // Converts a reply to its received form in place and makes its log line.
    static std::string OnBoardReply(BoardRecord& packet);

    // When retry k (1-based) of retries goes out: spread evenly over the first half of window.
    static Duration RetryTime(int k, int retries, Duration window);

private:
    bool SetUp();
    // Sends the request to every target; true when at least one left.
    bool SendRequests(ScanResult& result);
    // Receives until the deadline, a stop rule or a cancel, reporting progress after every wait.
    void Listen(TimePoint start, ScanResult& result);
    // The next moment the loop must wake: the deadline, the next retry or the quiet limit.
    TimePoint NextWake(TimePoint start, TimePoint deadline, int retriesSent) const;
    bool StopRuleMet(TimePoint now) const;
    // One wait of at most wait for datagrams, and what follows from its outcome.
    void ReceiveOnce(Duration wait, ScanResult& result);
    // The same from the ring that the receiving thread fills.
    void TakeOnce(Duration wait, ScanResult& result);
    // Starts the receiving thread when the scan has a ring; without one (or without a thread)
    // the scan reads on its own.
    void StartReceiving();
    void StopReceiving(ScanResult& result);
    void HandleDatagram(const ReceivedDatagram& datagram, ScanResult& result, TimePoint now);
    std::string InterfaceName(unsigned index) const;
    void Finish(ScanResult& result);

    UdpTransport& m_transport;
    Clock& m_clock;
    ScanEvents& m_events;
    ScanOptions m_options;
    CancelToken m_quit;
    std::vector<ReceivedDatagram> m_batch;
    // Made with the scan, so that Cancel may reach it from any thread; null when the scan reads
    // on its own thread.
    const std::unique_ptr<ReceiveRing> m_ring;
    std::unique_ptr<ReceiveThread> m_receiver;  // while the scan listens through the ring
    std::unordered_set<std::uint64_t> m_macs;       // every distinct board heard
    std::unordered_set<std::size_t> m_keptReplies;  // the distinct replies kept, by ReplyKey
    std::size_t m_counted = 0;                      // of those boards, the ones the stop rules count
    std::optional<TimePoint> m_lastNewBoard;
    ScanReply m_reply;  // the reply being reported, its interface name kept from the last
};

// "N replies were dropped by the system (receive buffer full)".
std::string DroppedRepliesText(std::uint32_t dropped);
// "N replies were dropped by the scan (its receive ring of M records full)".
std::string RingDroppedRepliesText(std::uint64_t dropped, std::size_t capacity);

}  // namespace quorvane
