// SPDX-License-Identifier: MIT
#include "core/network/PosixArpLink.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quorvane {

// Carries ARP packets over one packet socket whose descriptor all the calls share. Open comes
// first: without it there is no descriptor to send on or to query for a hardware address.
// Receiving waits once in poll, then drains what is queued without blocking into the caller's
// frames. Failures travel back as errno values or an empty result.
PosixArpLink::~PosixArpLink() { Close(); }

int PosixArpLink::Open() {
    Close();
    m_fd = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_ARP));
    return m_fd < 0 ? errno : 0;
}

std::optional<MacAddress> PosixArpLink::HardwareAddress(unsigned interfaceIndex) {
    if (m_fd < 0) return std::nullopt;
    ifreq request{};
    if (::if_indextoname(interfaceIndex, request.ifr_name) == nullptr) return std::nullopt;
    if (::ioctl(m_fd, SIOCGIFHWADDR, &request) != 0) return std::nullopt;
    // Only Ethernet hardware is sure to hold a six-byte MAC here; loopback, for one, reports
    // another type and yields nothing.
    if (request.ifr_hwaddr.sa_family != ARPHRD_ETHER) return std::nullopt;
    MacAddress mac{};
    std::memcpy(mac.data(), request.ifr_hwaddr.sa_data, mac.size());
    return mac;
}

int PosixArpLink::Send(unsigned interfaceIndex, std::span<const std::uint8_t> packet) {
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_protocol = htons(ETH_P_ARP);
    to.sll_ifindex = static_cast<int>(interfaceIndex);
    to.sll_halen = 6;
    // Six 0xFF bytes are the Ethernet broadcast address, so each packet goes to the whole link.
    std::memset(to.sll_addr, 0xFF, 6);
    const ssize_t sent = ::sendto(m_fd, packet.data(), packet.size(), 0,
                                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (sent < 0) return errno;
    return static_cast<std::size_t>(sent) == packet.size() ? 0 : EMSGSIZE;
}

ArpReceive PosixArpLink::Receive(std::span<ArpFrame> out, Duration maxWait) {
    ArpReceive result;
    pollfd waiting{m_fd, POLLIN, 0};
    // poll takes a negative timeout as forever, so a negative wait becomes 0, a plain check.
    const int ready =
        ::poll(&waiting, 1, static_cast<int>(std::max<long long>(0, maxWait.count())));
    if (ready < 0) {
        if (errno == EINTR) return result;
        result.kind = ArpReceive::Kind::Failed;
        result.error = errno;
        return result;
    }
    if (ready == 0) return result;
    while (result.count < out.size()) {
        // The slot is claimed only when count rises below, so a skipped frame is overwritten by
        // the next read.
        ArpFrame& frame = out[result.count];
        sockaddr_ll from{};
        socklen_t fromLength = sizeof from;
        const ssize_t length =
            ::recvfrom(m_fd, frame.bytes.data(), frame.bytes.size(), MSG_DONTWAIT,
                       reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (length < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) break;
            result.kind = ArpReceive::Kind::Failed;
            result.error = errno;
            return result;
        }
        // The socket also sees what this computer sends.
        if (from.sll_pkttype == PACKET_OUTGOING) continue;
        // Without MSG_TRUNC the length never exceeds the frame's buffer, even for a longer packet.
        frame.length = static_cast<std::size_t>(length);
        frame.interfaceIndex = static_cast<unsigned>(from.sll_ifindex);
        ++result.count;
    }
    // If only this computer's own packets were waiting, this reports TimedOut, possibly before
    // maxWait has passed.
    result.kind = result.count > 0 ? ArpReceive::Kind::Frames : ArpReceive::Kind::TimedOut;
    return result;
}

void PosixArpLink::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

}  // namespace quorvane
