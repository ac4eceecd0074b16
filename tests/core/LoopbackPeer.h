// SPDX-License-Identifier: MIT
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <vector>

#include "core/wire/Ipv4.h"

namespace quorvane::testing {

inline constexpr Ipv4Address kLoopback = 0x7F000001;

// A plain socket on 127.0.0.1 and a port of the system's choosing: the board's side of a
// loopback test. Its receives wait at most one second.
class LoopbackPeer {
public:
    LoopbackPeer() {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(kLoopback);
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            socklen_t len = sizeof a;
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
            m_port = ntohs(a.sin_port);
        }
        const timeval second{1, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &second, sizeof second);
    }
    ~LoopbackPeer() {
        if (m_fd >= 0) ::close(m_fd);
    }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    bool Ok() const { return m_port != 0; }
    // Lets it send to the loopback broadcast, 127.255.255.255, which never leaves lo.
    bool AllowBroadcast() {
        const int on = 1;
        return ::setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
    }
    std::uint16_t Port() const { return m_port; }

    long Send(std::span<const std::uint8_t> bytes, Ipv4Endpoint to) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(to.port);
        a.sin_addr.s_addr = htonl(to.address);
        return ::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a),
                        sizeof a);
    }
    // size bytes of fill to 127.0.0.x:port.
    long SendTo(std::size_t size, std::uint16_t port, Ipv4Address address = kLoopback,
                std::uint8_t fill = 0x5A) {
        const std::vector<std::uint8_t> bytes(size, fill);
        return Send(bytes, {address, port});
    }
    // One datagram and where it came from; -1 after a second without one.
    long Receive(std::vector<std::uint8_t>& bytes, Ipv4Endpoint* from = nullptr) {
        bytes.resize(2048);
        sockaddr_in a{};
        socklen_t len = sizeof a;
        const long n =
            ::recvfrom(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), &len);
        bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        if (from != nullptr) *from = {ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
        return n;
    }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

}  // namespace quorvane::testing
