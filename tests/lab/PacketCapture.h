// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/wire/BoardRecord.h"
#include "core/wire/Ipv4.h"

namespace quorvane::lab {

// Every IPv4 UDP datagram that crosses one interface of the lab, both ways, from the moment
// the capture is made: what went out on a network and what came back. A datagram a program
// sends is seen at the moment it leaves, and one it receives before the program can read it,
// so Seen() right after a program's send or receive holds it; nothing waits on the clock.
// Only inside the network lab (lab::InsidePrivateLab); it sends nothing.
class PacketCapture {
public:
    struct Datagram {
        bool outgoing = false;  // sent through the interface (else arrived on it)
        Ipv4Endpoint from;
        Ipv4Endpoint to;
        std::vector<std::uint8_t> payload;
    };

    // Throws std::runtime_error naming what failed.
    explicit PacketCapture(const std::string& interface);
    ~PacketCapture();
    PacketCapture(const PacketCapture&) = delete;
    PacketCapture& operator=(const PacketCapture&) = delete;

    // Everything seen since the capture was made, in order.
    const std::vector<Datagram>& Seen();
    // Those to or from the port, the boards' port by default.
    std::vector<Datagram> SeenOnPort(std::uint16_t port = ENET_UDP_PORT);

private:
    int m_socket = -1;
    std::vector<Datagram> m_seen;
};

}  // namespace quorvane::lab
