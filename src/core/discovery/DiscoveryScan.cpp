// SPDX-License-Identifier: MIT
#include "core/discovery/DiscoveryScan.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <functional>
#include <string_view>
#include <vector>

#include "core/discovery/BoardLine.h"
#include "core/network/ErrorText.h"
#include "core/wire/TextField.h"

namespace quorvane {

namespace {

// What tells one reply from another in the list: its sender and bytes.
std::size_t ReplyKey(const PacketBytes& bytes, Ipv4Address sender) {
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The sender is multiplied before the XOR so that equal bytes from two senders give two keys.
    // Only the hash is kept, so two replies whose keys happen to coincide count as one.
    return std::hash<std::string_view>{}(view) ^ (std::size_t{sender} * 0x9E3779B97F4A7C15ull);
}

// The attribute lets the compiler check the arguments against the format string, which is
// parameter 1, with the values starting at 2.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // A longer text is cut to 511 characters; vsnprintf still ends it with a NUL.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// The log line of a receive that gave no reply: "recvfrom(%ld) error = %s".
std::string ReceiveFailureText(long result, const std::string& why) {
    return Format("recvfrom(%ld) error = %s", result, why.c_str());
}

Duration Until(TimePoint from, TimePoint to) {
    // Rounded up, since a remainder shorter than one unit would otherwise become a wait of 0 and
    // the loop would spin until the moment came. A moment already past gives 0, not a negative
    // wait.
    return to > from ? std::chrono::ceil<Duration>(to - from) : Duration{0};
}

}  // namespace

std::string ScanReply::Line() const { return BoardLine::Text(record); }

// The options are moved into m_options, so the batch and the ring are sized from the member, not
// the emptied parameter. This relies on m_options being declared before m_batch and m_ring, as
// members are initialized in the order of declaration.
DiscoveryScan::DiscoveryScan(UdpTransport& transport, Clock& clock, ScanEvents& events,
                             ScanOptions options)
    : m_transport(transport),
      m_clock(clock),
      m_events(events),
      m_options(std::move(options)),
      m_batch(std::max<std::size_t>(m_options.batchSize, 1)),
      m_ring(transport.ReceivesConcurrently() && m_options.ringRecords > 0
                 ? std::make_unique<ReceiveRing>(m_options.ringRecords)
                 : nullptr) {}

DiscoveryScan::~DiscoveryScan() = default;

void DiscoveryScan::Cancel() {
    // Set before the waits are broken, so that a loop woken by the calls below finds the token set
    // at its next check instead of waiting again.
    m_quit.Cancel();
    if (m_ring) m_ring->Interrupt();
    m_transport.Cancel();
}

std::string DiscoveryScan::OnBoardReply(BoardRecord& packet) {
    ToReceivedForm(packet);
    return BoardLine::Text(packet);
}

Duration DiscoveryScan::RetryTime(int k, int retries, Duration window) {
    if (retries <= 0) return Duration{0};
    // Multiplied before dividing, to lose less to integer division. With a window of 5000 and 2
    // retries, they go out at 1250 and 2500, so the last one still has half the window for its
    // answers.
    return window * k / (2 * retries);
}

bool DiscoveryScan::SetUp() {
    const std::optional<SetupFailure> failure = m_transport.Open();
    if (!failure) return true;
    m_events.OnLog(LogLevel::Shown, SetupFailureText(*failure));
    return false;
}

bool DiscoveryScan::SendRequests(ScanResult& result) {
    const PacketBytes request = ToBytes(MakeDiscoveryRequest());
    // One target that took the whole packet is enough for the scan to go on; the others are only
    // logged and counted as failed.
    bool anyLeft = false;
    for (const ScanTarget& target : m_options.targets) {
        m_events.OnLog(LogLevel::Note, SendingNoteText());
        const SendOutcome sent = m_transport.SendTo(request, target.to, target.interfaceIndex);
        if (sent.result == static_cast<long>(ENET_PACKET_SIZE)) {
            ++result.requestsSent;
            anyLeft = true;
            continue;
        }
        ++result.requestsFailed;
        // With several requests the line says which one failed.
        std::string line = SendFailureText(sent);
        if (m_options.targets.size() > 1) {
            line += " (" +
                    (target.interfaceName.empty() ? AddressToText(target.to.address)
                                                  : target.interfaceName) +
                    ")";
        }
        m_events.OnLog(LogLevel::Shown, line);
    }
    return anyLeft;
}

std::string DiscoveryScan::InterfaceName(unsigned index) const {
    if (index == 0) return {};
    // The name given with a target wins over the one in the interface list; an index found in
    // neither gives an empty name.
    for (const ScanTarget& target : m_options.targets) {
        if (target.interfaceIndex == index && !target.interfaceName.empty())
            return target.interfaceName;
    }
    for (const NetworkInterface& entry : m_options.interfaces) {
        if (entry.index == index) return entry.name;
    }
    return {};
}

void DiscoveryScan::HandleDatagram(const ReceivedDatagram& datagram, ScanResult& result,
                                   TimePoint now) {
    if (datagram.length > static_cast<long>(ENET_PACKET_SIZE)) {
        // What a 117-byte read of a longer datagram means: the same line a truncating receive
        // gives elsewhere.
        m_events.OnLog(LogLevel::Shown, ReceiveFailureText(-1, GetErrorText(EMSGSIZE)));
        return;
    }
    if (datagram.length < static_cast<long>(ENET_PACKET_SIZE)) {
        m_events.OnLog(LogLevel::Shown,
                       ReceiveFailureText(datagram.length,
                                          "Datagram shorter than 117 bytes, not a device reply"));
        return;
    }
    // One reply object for the whole scan: nearly every reply comes in on the interface of the
    // one before, whose name then needs no lookup and no copy.
    ScanReply& reply = m_reply;
    reply.record = FromBytes(datagram.bytes);
    ToReceivedForm(reply.record);
    reply.source.sender = datagram.sender.address;
    if (reply.source.interfaceIndex != datagram.interfaceIndex) {
        reply.source.interfaceIndex = datagram.interfaceIndex;
        reply.source.interfaceName = InterfaceName(datagram.interfaceIndex);
    }
    // The list holds boards, not replies: a reply already kept (one host repeating itself) is
    // kept again without taking a place, so repeats never crowd out the boards that follow.
    const std::size_t same = ReplyKey(datagram.bytes, datagram.sender.address);
    // The insert runs only while there is room, so the set stops growing at maxBoards. With a
    // limit of 2, replies A, B, C, A are kept, kept, not kept, kept. A reply that is not kept
    // still goes on to the stop rules and OnReply below.
    reply.kept = m_keptReplies.count(same) != 0 ||
                 (m_keptReplies.size() < m_options.maxBoards && m_keptReplies.insert(same).second);
    ++(reply.kept ? result.boardsKept : result.boardsNotKept);
    const bool counted = !m_options.lookingFor ||
                         std::memcmp(m_options.lookingFor->data(), reply.record.mac, 6) == 0;
    // The insert stands first so that m_macs takes in each MAC heard, even one the stop rules do
    // not count. A MAC heard before changes neither m_counted nor m_lastNewBoard, so a board
    // repeating itself does not put off the quiet limit.
    if (m_macs.insert(MacKey(reply.record.mac)).second && counted) {
        ++m_counted;
        m_lastNewBoard = now;
    }
    m_events.OnReply(reply);
}

void DiscoveryScan::ReceiveOnce(Duration wait, ScanResult& result) {
    const ReceiveBatch got = m_transport.ReceiveMany(m_batch, wait);
    switch (got.kind) {
        case ReceiveBatch::Kind::Datagrams: {
            const TimePoint now = m_clock.Now();
            for (std::size_t i = 0; i < got.count && i < m_batch.size(); ++i) {
                HandleDatagram(m_batch[i], result, now);
            }
            // The transport reports a running total, so the largest one seen is kept: totals of 3,
            // 3 and 7 give 7, not 13.
            if (got.droppedTotal)
                result.droppedBySystem = std::max(result.droppedBySystem, *got.droppedTotal);
            break;
        }
        case ReceiveBatch::Kind::TimedOut:
            break;
        case ReceiveBatch::Kind::Failed:
            m_events.OnLog(LogLevel::Shown, ReceiveFailureText(-1, GetErrorText(got.error)));
            // The pause takes the token, so that a cancel need not wait for errorPause to pass.
            m_clock.Sleep(m_options.errorPause, m_quit);
            break;
        case ReceiveBatch::Kind::Cancelled:
            // A transport cancelled by its owner answers at once from now on; waiting out the
            // window would spin.
            m_quit.Cancel();
            break;
    }
}

void DiscoveryScan::TakeOnce(Duration wait, ScanResult& result) {
    const ReceiveRing::Taken got = m_ring->Take(m_options.batchSize, wait);
    switch (got.kind) {
        case ReceiveBatch::Kind::Datagrams:
            // The quiet rule runs from when a reply was read, however long it waited here.
            for (const ReceivedDatagram& datagram : got.records)
                HandleDatagram(datagram, result, datagram.arrived);
            // Given back only after the loop is done with the batch; any earlier, the receiving
            // thread could fill these places while they are being read.
            m_ring->Release(got.records.size());
            break;
        case ReceiveBatch::Kind::TimedOut:
            break;
        case ReceiveBatch::Kind::Failed:
            // The receiving thread pauses after a failure; the scan goes on with the ring.
            m_events.OnLog(LogLevel::Shown, ReceiveFailureText(-1, GetErrorText(got.error)));
            break;
        case ReceiveBatch::Kind::Cancelled:
            m_quit.Cancel();
            break;
    }
}

void DiscoveryScan::StartReceiving() {
    if (!m_ring) return;
    // Emptied before the thread exists, so that nothing left from an earlier run is taken for a
    // reply to this one.
    m_ring->Reset();
    m_receiver = std::make_unique<ReceiveThread>(
        m_transport, m_clock, *m_ring,
        ReceiveThread::Options{m_options.batchSize, m_options.maxWait, m_options.errorPause});
    try {
        m_receiver->Start();
    } catch (const std::system_error&) {
        m_receiver.reset();  // no thread to be had: the scan reads on its own
        return;
    }
    m_events.OnReceiving();
}

void DiscoveryScan::StopReceiving(ScanResult& result) {
    if (!m_receiver) return;
    // The thread is stopped before the counters are read, so they no longer move and the result
    // holds their final values.
    m_receiver->Stop();
    m_receiver.reset();
    if (const auto dropped = m_ring->KernelDropped())
        result.droppedBySystem = std::max(result.droppedBySystem, *dropped);
    result.droppedByScan = m_ring->Overflowed();
    result.ringPeak = m_ring->Peak();
}

bool DiscoveryScan::StopRuleMet(TimePoint now) const {
    if (m_options.expect > 0 && m_counted >= m_options.expect) return true;
    // Without a first counted board m_lastNewBoard is unset, so quiet cannot end a scan that
    // nobody has answered yet.
    return m_options.quiet && m_lastNewBoard && now - *m_lastNewBoard >= *m_options.quiet;
}

TimePoint DiscoveryScan::NextWake(TimePoint start, TimePoint deadline, int retriesSent) const {
    // Listen calls this after it has sent the retries that were due and found neither the deadline
    // nor a stop rule reached, so each moment considered here lies after its now.
    TimePoint wake = deadline;
    if (retriesSent < m_options.retries) {
        wake =
            std::min(wake, start + RetryTime(retriesSent + 1, m_options.retries, m_options.window));
    }
    if (m_options.quiet && m_lastNewBoard)
        wake = std::min(wake, *m_lastNewBoard + *m_options.quiet);
    return wake;
}

void DiscoveryScan::Listen(TimePoint start, ScanResult& result) {
    const TimePoint deadline = start + m_options.window;
    int retriesSent = 0;
    for (;;) {
        if (m_quit.IsCancelled()) return;
        TimePoint now = m_clock.Now();
        // A loop, because one long turn can pass several retry times: with retries due at 1250 and
        // 2500, a turn that gets back at 2600 sends both, one after the other. The clock is read
        // again after each, since sending takes time that counts toward the deadline.
        while (retriesSent < m_options.retries &&
               now >= start + RetryTime(retriesSent + 1, m_options.retries, m_options.window)) {
            ++retriesSent;
            SendRequests(result);
            now = m_clock.Now();
        }
        if (now >= deadline) return;
        if (StopRuleMet(now)) {
            result.stoppedEarly = true;
            return;
        }
        // maxWait caps the wait even when nothing is due for longer. With a deadline 5000 away and
        // maxWait 1000, the loop wakes at least once every 1000, which also keeps OnProgress
        // coming.
        const Duration wait =
            std::min(m_options.maxWait, Until(now, NextWake(start, deadline, retriesSent)));
        if (m_receiver) {
            TakeOnce(wait, result);
        } else {
            ReceiveOnce(wait, result);
        }
        m_events.OnProgress(Until(m_clock.Now(), deadline), m_macs.size());
    }
}

void DiscoveryScan::Finish(ScanResult& result) {
    // Comes first: the receiving thread must be finished with the transport before it is closed
    // below, and droppedByScan is not filled in until then.
    StopReceiving(result);
    if (result.boardsNotKept > 0) {
        m_events.OnLog(LogLevel::Shown,
                       Format("%zu further replies were not kept: the list holds at most %zu "
                              "devices",
                              result.boardsNotKept, m_options.maxBoards));
    }
    // Asked once more before Close, to take in drops that came after the last batch reported its
    // total.
    if (const auto dropped = m_transport.DroppedTotal())
        result.droppedBySystem = std::max(result.droppedBySystem, *dropped);
    if (result.droppedBySystem > 0) {
        m_events.OnLog(LogLevel::Shown, DroppedRepliesText(result.droppedBySystem));
    }
    if (result.droppedByScan > 0) {
        m_events.OnLog(LogLevel::Shown,
                       RingDroppedRepliesText(result.droppedByScan, m_ring->Capacity()));
    }
    m_transport.Close();
    result.distinctBoards = m_counted;
    result.boardsHeard = m_macs.size();
    result.cancelled = m_quit.IsCancelled();
}

ScanResult DiscoveryScan::RunDiscovery() {
    ScanResult result;
    // Each run starts from empty counts, but m_quit is not cleared: a scan cancelled earlier stays
    // cancelled, and Listen returns at its first check.
    m_macs.clear();
    // With a count to expect, the set of boards heard never grows by rehashing in a burst.
    m_macs.reserve(std::min(m_options.expect, m_options.maxBoards));
    m_keptReplies.clear();
    m_counted = 0;
    m_lastNewBoard.reset();
    m_reply = {};
    if (m_options.targets.empty()) {
        m_events.OnLog(LogLevel::Shown, NO_BROADCAST_INTERFACE_TEXT);
        result.status = -1;
        return result;
    }
    if (!SetUp()) {
        result.status = -1;
        result.cancelled = m_quit.IsCancelled();
        return result;
    }
    // Draining before the first request leaves, so that no early reply waits on the socket.
    StartReceiving();
    // The window and the retry times count from here, before the first request is sent, so time
    // spent sending comes out of the window.
    const TimePoint start = m_clock.Now();
    // Nothing can answer a request that never left: waiting out the window would only hide it.
    if (!SendRequests(result)) {
        result.status = -1;
        // The transport is open and the receiving thread may be running by now, so this path has
        // to go through Finish as well.
        Finish(result);
        return result;
    }
    Listen(start, result);
    Finish(result);
    return result;
}

std::string DroppedRepliesText(std::uint32_t dropped) {
    return Format("%u replies were dropped by the system (receive buffer full)", dropped);
}

std::string RingDroppedRepliesText(std::uint64_t dropped, std::size_t capacity) {
    // The cast matches %llu on platforms where std::uint64_t is unsigned long.
    return Format("%llu replies were dropped by the scan (its receive ring of %zu records full)",
                  static_cast<unsigned long long>(dropped), capacity);
}

}  // namespace quorvane
