// SPDX-License-Identifier: MIT
#pragma once

#include "core/network/ArpLink.h"

namespace quorvane {

// ArpLink over one packet socket (AF_PACKET, SOCK_DGRAM, ARP only): the kernel writes and reads
// the Ethernet header. Opening it needs CAP_NET_RAW.
class PosixArpLink final : public ArpLink {
public:
    PosixArpLink() = default;
    PosixArpLink(const PosixArpLink&) = delete;
    PosixArpLink& operator=(const PosixArpLink&) = delete;
    ~PosixArpLink() override;

    int Open() override;
    std::optional<MacAddress> HardwareAddress(unsigned interfaceIndex) override;
    int Send(unsigned interfaceIndex, std::span<const std::uint8_t> packet) override;
    ArpReceive Receive(std::span<ArpFrame> out, Duration maxWait) override;
    void Close() override;

private:
    int m_fd = -1;
};

}  // namespace quorvane
