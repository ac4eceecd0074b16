// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "protocol/Clock.h"
#include "protocol/Ipv4.h"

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

struct ReceiveOutcome {
    enum class Kind { Datagram, TimedOut, Failed, Cancelled };
    Kind kind = Kind::TimedOut;
    // Datagram: its real length, even where it exceeded the buffer (only buffer.size() bytes of
    // it are copied). Failed: -1.
    long length = -1;
    int error = 0;  // errno when Failed
    Ipv4Endpoint sender{};
    int interfaceIndex = 0;  // the interface the datagram came in on, 0 when unknown
};

// One UDP socket for discovery: open, broadcast, receive, cancel. Open, SendTo, Receive and Close
// are called from one thread (the scan's); Cancel may be called from any thread and wakes a
// waiting Receive at once.
class UdpTransport {
public:
    virtual ~UdpTransport() = default;
    // Creates the socket with broadcasting allowed, bound to the any-address so that replies
    // sent by broadcast arrive too. nullopt on success.
    virtual std::optional<SetupFailure> Open() = 0;
    virtual SendOutcome SendTo(std::span<const std::uint8_t> datagram, Ipv4Endpoint to) = 0;
    // Waits at most maxWait for one datagram and copies at most buffer.size() bytes of it.
    virtual ReceiveOutcome Receive(std::span<std::uint8_t> buffer, Duration maxWait) = 0;
    virtual void Cancel() = 0;
    virtual void Close() = 0;
};

}  // namespace quorvane
