// SPDX-License-Identifier: MIT
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <atomic>
#include <chrono>
#include <vector>

#include "core/network/UdpTransport.h"

namespace quorvane {

// The transport over POSIX datagram sockets. The sending socket is bound to 0.0.0.0 on a port the
// system chooses; beside it the port gets more receiving sockets (SO_REUSEPORT, one user's
// sockets only), among which the kernel spreads the replies by the last byte of the board's MAC
// (a classic BPF program), so that a burst finds the receive buffers of RECEIVE_QUEUES sockets
// where one socket's overflows. A broadcast reaches every socket on the port: the extra sockets
// refuse it (a socket filter) and only the sending socket keeps it, and one more socket, which
// refuses everything, counts what the extra ones refused, so that the drops reported are the
// replies lost and nothing else. Every datagram is read with its true length (MSG_TRUNC) and the
// interface it came in on (IP_PKTINFO); after each wait the sockets are drained with recvmmsg.
// Cancel and Wake end a wait through an eventfd polled beside the sockets. ReceiveMany may run
// on a thread of its own beside SendTo: the two share only the descriptors.
class PosixUdpTransport final : public UdpTransport {
public:
    // Receive buffer asked of the kernel; it grants up to net.core.rmem_max and the scan goes on
    // with what it gets.
    static constexpr int RECEIVE_BUFFER_BYTES = 8 * 1024 * 1024;
    // The sockets that replies are spread over, the sending one included: enough that the
    // largest burst measured, 65,536 replies, fits in their buffers (about 10,000 each where
    // net.core.rmem_max is 4 MiB) even while the receiving thread waits for a core. Each takes
    // up to RECEIVE_BUFFER_BYTES of the kernel's memory, and only while replies wait in it.
    static constexpr std::size_t RECEIVE_QUEUES = 8;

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
    // How many sockets the replies are spread over: RECEIVE_QUEUES, or 1 where the system
    // would not share the port; 0 before Open.
    std::size_t ReceiveQueues() const { return m_queues; }

private:
    // How long a wake waits before it reads, when the read before it found only part of a
    // buffer's worth: replies that come a few at a time are then read a hundred at a time, at
    // the cost of this much delay.
    static constexpr std::chrono::microseconds GATHER_TIME{500};
    // Room for IP_PKTINFO on one message.
    static constexpr std::size_t CONTROL_BYTES = 64;
    // Adds the extra receiving sockets and the counting one to the sending socket's port; the
    // sending socket alone where any step fails.
    void ShareThePort();
    void CloseExtraSockets();
    // Points header i at out[i], unless they already are: a scan reads into one buffer from
    // start to end, and a wake that brings a few datagrams then costs a few headers, not all.
    void PrepareBatch(std::span<ReceivedDatagram> out);
    // The lengths and flags of header i as recvmmsg expects them before a read.
    void RestoreHeader(std::size_t i);
    // Waits GATHER_TIME, or until Cancel or Wake.
    void Gather();
    // Takes back what Wake left on the eventfd.
    void ClearWake();
    // Reads what is waiting on the sockets that poll found readable into out, from a different
    // socket first each time, so that none waits behind the others.
    ReceiveBatch Drain(std::span<ReceivedDatagram> out,
                       const std::array<bool, RECEIVE_QUEUES>& readable);
    // Reads what is waiting on socket queue into out[count...]; false after a failure, whose
    // errno it leaves in error.
    bool DrainQueue(std::size_t queue, std::span<ReceivedDatagram> out, std::size_t& count,
                    int& error);

    // [0] sends and receives; [1, m_queues) only receive. -1 where closed.
    std::array<int, RECEIVE_QUEUES> m_sockets;
    std::size_t m_queues = 0;
    int m_counter = -1;  // refuses every datagram: its drop count is the broadcasts that came
    std::size_t m_firstToDrain = 0;  // the reading thread's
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
