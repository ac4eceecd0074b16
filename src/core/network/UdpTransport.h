// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/network/Clock.h"
#include "core/wire/BoardRecord.h"
#include "core/wire/Ipv4.h"

namespace quorvane {

// Which set-up call failed, and its errno.
struct SetupFailure {
    enum class Step { Socket, Broadcast, ReceiveTimeout };
    Step step;
    int error;
};

// The log line of a set-up failure: "socket() error = %s" and its two siblings.
std::string SetupFailureText(const SetupFailure& failure);

// The note logged before a datagram goes out: "Thread(%u): Sending discovery request!"
// with the calling thread's identifier (the scan and the configuration command share it).
std::string SendingNoteText();

struct SendOutcome {
    long result;    // bytes sent, or -1
    int error = 0;  // errno when result is -1
};

// The log line of a datagram that did not go out whole: "sendto(%ld) error = %s", the result
// and the text of its errno.
std::string SendFailureText(const SendOutcome& outcome);

// One datagram as it was read: at most its first 117 bytes, with its real length.
struct ReceivedDatagram {
    PacketBytes bytes{};
    long length = 0;  // the datagram's real length, even where it exceeded the buffer
    Ipv4Endpoint sender{};
    unsigned interfaceIndex = 0;  // the interface it came in on, 0 when unknown
    TimePoint arrived{};          // when a receiving thread read it, by the scan's clock
};

struct ReceiveBatch {
    enum class Kind { Datagrams, TimedOut, Failed, Cancelled };
    Kind kind = Kind::TimedOut;
    std::size_t count = 0;  // Datagrams: how many of the buffer's entries were filled
    int error = 0;          // errno when Failed
    // The kernel's count of datagrams this socket has dropped since it was opened (receive
    // buffer full), when the system reports it.
    std::optional<std::uint32_t> droppedTotal;
};

// One UDP socket for discovery: open, broadcast, receive, cancel. Open, SendTo, ReceiveMany and
// Close are called from one thread (the scan's), except that a transport that ReceivesConcurrently
// lets one other thread call ReceiveMany while SendTo runs; Cancel and Wake may be called from any
// thread and end a waiting ReceiveMany at once.
class UdpTransport {
public:
    virtual ~UdpTransport() = default;
    // Creates the socket with broadcasting allowed, bound to the any-address so that replies
    // sent by broadcast arrive too. nullopt on success.
    virtual std::optional<SetupFailure> Open() = 0;
    // Sends one datagram. viaInterface 0 leaves the choice of interface to the routing table;
    // any other index sends through that interface, a limited broadcast included.
    virtual SendOutcome SendTo(std::span<const std::uint8_t> datagram, Ipv4Endpoint to,
                               unsigned viaInterface) = 0;
    // Waits at most maxWait for a datagram, then reads every datagram waiting, up to out.size(),
    // without waiting again.
    virtual ReceiveBatch ReceiveMany(std::span<ReceivedDatagram> out, Duration maxWait) = 0;
    virtual void Cancel() = 0;
    // Ends the ReceiveMany that waits now, or else the next one, with TimedOut; unlike Cancel it
    // leaves the transport usable.
    virtual void Wake() {}
    // Whether ReceiveMany may run on a thread of its own beside SendTo, so that a scan drains the
    // socket apart from its work. A transport that keeps time on the scan's clock (a test's) says
    // no, and the scan then reads on its own thread.
    virtual bool ReceivesConcurrently() const { return false; }
    virtual void Close() = 0;
    // The kernel's count of datagrams dropped so far on the open socket, when the system can
    // tell: the drops at the end of a burst, which no later datagram carries.
    virtual std::optional<std::uint32_t> DroppedTotal() const { return std::nullopt; }
};

}  // namespace quorvane
