// SPDX-License-Identifier: MIT
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "core/network/UdpTransport.h"

namespace quorvane {

// The transport over a POSIX datagram socket. The socket is bound to 0.0.0.0 on a port the
// system chooses, asks for a receive buffer large enough for thousands of replies, and reports
// the true length of every datagram (MSG_TRUNC), the interface it came in on (IP_PKTINFO) and
// the kernel's drop count (SO_RXQ_OVFL). After each wait it drains the socket with recvmmsg.
// Cancel and Wake end a wait through an eventfd polled beside the socket. ReceiveMany may run on
// a thread of its own beside SendTo: the two share only the descriptor.
class PosixUdpTransport final : public UdpTransport {
public:
    // Receive buffer asked of the kernel; it grants up to net.core.rmem_max and the scan goes on
    // with what it gets.
    static constexpr int RECEIVE_BUFFER_BYTES = 8 * 1024 * 1024;

    PosixUdpTransport();
    ~PosixUdpTransport() override;
    PosixUdpTransport(const PosixUdpTransport&) = delete;
    PosixUdpTransport& operator=(const PosixUdpTransport&) = delete;

    std::optional<SetupFailure> Open() override;
    SendOutcome SendTo(std::span<const std::uint8_t> datagram, Ipv4Endpoint to,
                       unsigned viaInterface) override;
    ReceiveBatch ReceiveMany(std::span<ReceivedDatagram> out, Duration maxWait) override;
    void Cancel() override;
    void Wake() override;
    bool ReceivesConcurrently() const override { return true; }
    void Close() override;
    std::optional<std::uint32_t> DroppedTotal() const override;

    // The receive buffer the kernel granted (its own accounting, about twice what it holds of
    // data); 0 before Open.
    int GrantedReceiveBuffer() const;
    // The local port the socket is bound to; 0 before Open.
    std::uint16_t LocalPort() const;

private:
    // How long a wake waits before it reads, when the read before it found only part of a
    // buffer's worth: replies that come a few at a time are then read a hundred at a time, at
    // the cost of this much delay.
    static constexpr std::chrono::microseconds GATHER_TIME{500};
    // Room for IP_PKTINFO and SO_RXQ_OVFL on one message.
    static constexpr std::size_t CONTROL_BYTES = 64;
    // Points header i at out[i], unless they already are: a scan reads into one buffer from
    // start to end, and a wake that brings a few datagrams then costs a few headers, not all.
    void PrepareBatch(std::span<ReceivedDatagram> out);
    // The lengths and flags of header i as recvmmsg expects them before a read.
    void RestoreHeader(std::size_t i);
    // Waits GATHER_TIME, or until Cancel or Wake.
    void Gather();
    // Takes back what Wake left on the eventfd.
    void ClearWake();
    ReceiveBatch Drain(std::span<ReceivedDatagram> out);

    int m_socket = -1;
    // recvmmsg's headers, kept from one batch to the next so that draining allocates nothing.
    std::vector<mmsghdr> m_headers;
    std::vector<iovec> m_vectors;
    std::vector<sockaddr_in> m_senders;
    std::vector<char> m_control;
    // The buffer the headers point into; null when they must be made anew.
    const ReceivedDatagram* m_preparedFor = nullptr;
    std::size_t m_preparedSize = 0;
    // The last read found datagrams but fewer than its buffer holds.
    bool m_fewLastTime = false;
    const int m_wakeFd;  // made once, so Cancel on another thread never races its creation
    const int m_wakeError;
    std::atomic<bool> m_cancelled{false};
};

}  // namespace quorvane
