// SPDX-License-Identifier: MIT
#include "lab/PacketCapture.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "lab/LabCheck.h"

namespace quorvane::lab {

namespace {

// Records the IPv4 UDP datagrams that cross one interface, using a packet socket bound to it. The
// constructor opens and binds the socket, and from then on the kernel queues packets; Seen drains
// that queue without blocking, decodes the headers and appends to m_seen. SeenOnPort calls Seen
// first and then filters, so it is as fresh as Seen itself. Failure reads errno, so it has to be
// called straight after the call that failed.
std::runtime_error Failure(const std::string& what) {
    return std::runtime_error("capture: " + what + ": " + std::strerror(errno));
}

}  // namespace

PacketCapture::PacketCapture(const std::string& interface) {
    if (!lab::InsidePrivateLab()) throw std::runtime_error("capture: only inside the network lab");
    const unsigned index = ::if_nametoindex(interface.c_str());
    if (index == 0) throw Failure("no interface " + interface);
    // Cooked frames: the packet without its link header, and the direction. Only a socket of
    // every protocol sees the frames going out too.
    m_socket = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, htons(ETH_P_ALL));
    if (m_socket < 0) throw Failure("socket");
    // This size is a request: the kernel may grant less, and the result is not checked because the
    // capture also works with a smaller buffer.
    const int bytes = 4 * 1024 * 1024;  // a burst of thousands of replies
    ::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    sockaddr_ll where{};
    where.sll_family = AF_PACKET;
    where.sll_protocol = htons(ETH_P_ALL);
    where.sll_ifindex = static_cast<int>(index);
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
        // The exception is built before close, which may change errno. The destructor does not run
        // when a constructor throws, so the socket is closed here.
        const std::runtime_error e = Failure("bind to " + interface);
        ::close(m_socket);
        throw e;
    }
}

PacketCapture::~PacketCapture() { ::close(m_socket); }

const std::vector<PacketCapture::Datagram>& PacketCapture::Seen() {
    // An IPv4 packet is at most 65535 bytes long, so none is cut off by this buffer.
    std::uint8_t packet[65536];
    for (;;) {
        sockaddr_ll from{};
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(m_socket, packet, sizeof packet, 0,
                                     reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0) break;  // nothing more queued
        if (from.sll_protocol != htons(ETH_P_IP) || static_cast<std::size_t>(n) < sizeof(iphdr)) {
            continue;
        }
        iphdr ip;
        std::memcpy(&ip, packet, sizeof ip);
        // ihl counts words of four bytes: the usual 5 gives a header of 20 bytes, so a packet
        // needs at least 28 bytes to hold the UDP header too.
        const std::size_t header = ip.ihl * 4u;
        if (ip.version != 4 || ip.protocol != IPPROTO_UDP ||
            static_cast<std::size_t>(n) < header + sizeof(udphdr)) {
            continue;
        }
        udphdr udp;
        std::memcpy(&udp, packet + header, sizeof udp);
        // Short Ethernet frames are padded, so the UDP length decides where the data ends. With 4
        // bytes of payload udp.len is 12 and end is 32, even if 46 bytes were received.
        const std::size_t end =
            std::min<std::size_t>(static_cast<std::size_t>(n), header + ntohs(udp.len));
        Datagram d;
        d.outgoing = from.sll_pkttype == PACKET_OUTGOING;
        d.from = {ntohl(ip.saddr), ntohs(udp.source)};
        d.to = {ntohl(ip.daddr), ntohs(udp.dest)};
        if (end > header + sizeof udp) d.payload.assign(packet + header + sizeof udp, packet + end);
        m_seen.push_back(std::move(d));
    }
    // The reference is to the growing list itself: a later call may move its elements, so don't
    // hold on to one across calls.
    return m_seen;
}

std::vector<PacketCapture::Datagram> PacketCapture::SeenOnPort(std::uint16_t port) {
    std::vector<Datagram> found;
    for (const Datagram& d : Seen()) {
        // One condition covers both ends, so a datagram with the port on both sides is returned
        // once.
        if (d.from.port == port || d.to.port == port) found.push_back(d);
    }
    return found;
}

}  // namespace quorvane::lab
