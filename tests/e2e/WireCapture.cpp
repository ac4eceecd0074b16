// SPDX-License-Identifier: MIT
#include "WireCapture.h"

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "core/wire/BoardRecord.h"

namespace quorvane::e2e {

// Opens a packet socket and starts a thread that turns outgoing IPv4 UDP packets into
// WireDatagrams, passes each to the callback and then appends it to a list guarded by the mutex.
// The readers copy that list under the same mutex and filter the copy by port, so they can be
// called while the capture runs. Once Stop has joined the thread, the list no longer changes.
WireCapture::WireCapture(std::function<void(const WireDatagram&)> onDatagram)
    : m_onDatagram(std::move(onDatagram)) {
    m_socket = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_ALL));
    if (m_socket < 0) {
        throw std::runtime_error(std::string("packet socket: ") + std::strerror(errno));
    }
    // A flood must not overflow the capture; the namespace's owner may raise the cap.
    const int wanted = 16 << 20;
    (void)::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUFFORCE, &wanted, sizeof wanted);
    (void)::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
    // Sent datagrams reach only the taps of every protocol.
    m_thread = std::thread([this] { Run(); });
}

WireCapture::~WireCapture() {
    // Run polls and reads the descriptor until it returns, so the thread has to be joined before
    // the close.
    Stop();
    ::close(m_socket);
}

void WireCapture::Stop() {
    // A join leaves the thread not joinable, so the destructor's call after an explicit Stop
    // returns here. The callback must not call Stop, as a thread cannot join itself.
    if (!m_thread.joinable()) return;
    m_stop = true;
    m_thread.join();
}

void WireCapture::Run() {
    std::uint8_t buffer[65536];
    for (;;) {
        pollfd pfd{m_socket, POLLIN, 0};
        // After a stop, what is queued is still read; an empty queue then ends the loop.
        const int ready = ::poll(&pfd, 1, m_stop ? 0 : 50);
        if (ready <= 0) {
            if (m_stop) return;
            continue;
        }
        sockaddr_ll link{};
        socklen_t linkLength = sizeof link;
        const ssize_t n = ::recvfrom(m_socket, buffer, sizeof buffer, 0,
                                     reinterpret_cast<sockaddr*>(&link), &linkLength);
        // SOCK_DGRAM strips the link header, so the buffer starts at the IP header. The signed
        // comparison also drops a failed read, where n is -1.
        if (n < static_cast<ssize_t>(sizeof(iphdr)) || link.sll_pkttype != PACKET_OUTGOING ||
            link.sll_protocol != htons(ETH_P_IP)) {
            continue;
        }
        iphdr ip;
        std::memcpy(&ip, buffer, sizeof ip);
        // ihl counts 32-bit words: 5 means 20 bytes, and IP options make it larger.
        const std::size_t header = ip.ihl * 4U;
        if (ip.protocol != IPPROTO_UDP || n < static_cast<ssize_t>(header + sizeof(udphdr))) {
            continue;
        }
        udphdr udp;
        std::memcpy(&udp, buffer + header, sizeof udp);
        WireDatagram d;
        d.from = ntohl(ip.saddr);
        d.to = ntohl(ip.daddr);
        d.fromPort = ntohs(udp.source);
        d.toPort = ntohs(udp.dest);
        const std::uint8_t* payload = buffer + header + sizeof udp;
        // The UDP length includes its own 8-byte header, so 125 means a payload of 117. The bytes
        // captured cap it, also when a length below 8 wraps round to a huge value.
        const std::size_t length = std::min<std::size_t>(ntohs(udp.len) - sizeof udp,
                                                         buffer + n - payload);
        d.payload.assign(payload, payload + length);
        // Called before the lock is taken, so the callback may call Datagrams(), which does not
        // hold d yet.
        if (m_onDatagram) m_onDatagram(d);
        std::lock_guard lock(m_mutex);
        m_datagrams.push_back(std::move(d));
    }
}

std::vector<WireDatagram> WireCapture::Datagrams() {
    std::lock_guard lock(m_mutex);
    return m_datagrams;
}

std::vector<WireDatagram> WireCapture::ToBoards() {
    std::vector<WireDatagram> out;
    for (WireDatagram& d : Datagrams()) {
        // A datagram with ENET_UDP_PORT at both ends counts as an answer only. The move empties
        // the temporary copy, not m_datagrams.
        if (d.toPort == ENET_UDP_PORT && d.fromPort != ENET_UDP_PORT) out.push_back(std::move(d));
    }
    return out;
}

std::vector<WireDatagram> WireCapture::FromBoards() {
    std::vector<WireDatagram> out;
    for (WireDatagram& d : Datagrams()) {
        if (d.fromPort == ENET_UDP_PORT) out.push_back(std::move(d));
    }
    return out;
}

}  // namespace quorvane::e2e
