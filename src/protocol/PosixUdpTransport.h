// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>

#include "protocol/UdpTransport.h"

namespace quorvane {

// The transport over a POSIX datagram socket. The socket is bound to 0.0.0.0 on a port the
// system chooses, asks for a receive buffer large enough for thousands of replies, and reports
// the true length of every datagram (MSG_TRUNC) and the interface it came in on (IP_PKTINFO).
// Cancel wakes Receive through an eventfd polled beside the socket.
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
    SendOutcome SendTo(std::span<const std::uint8_t> datagram, Ipv4Endpoint to) override;
    ReceiveOutcome Receive(std::span<std::uint8_t> buffer, Duration maxWait) override;
    void Cancel() override;
    void Close() override;

    // The receive buffer the kernel granted (its own accounting, about twice what it holds of
    // data); 0 before Open.
    int GrantedReceiveBuffer() const;
    // The local port the socket is bound to; 0 before Open.
    std::uint16_t LocalPort() const;

private:
    int m_socket = -1;
    const int m_wakeFd;  // made once, so Cancel on another thread never races its creation
    const int m_wakeError;
    std::atomic<bool> m_cancelled{false};
};

}  // namespace quorvane
