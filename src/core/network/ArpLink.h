// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/network/Clock.h"
#include "core/wire/BoardRecord.h"

namespace quorvane {

// One ARP packet as it arrived: its first bytes, its length and the interface it came in on.
struct ArpFrame {
    std::array<std::uint8_t, 64> bytes{};
    std::size_t length = 0;
    unsigned interfaceIndex = 0;
};

struct ArpReceive {
    enum class Kind { Frames, TimedOut, Failed };
    Kind kind = Kind::TimedOut;
    std::size_t count = 0;  // Frames: how many entries of the buffer were filled
    int error = 0;          // errno when Failed
};

// ARP packets sent and received on this computer's interfaces, below IP. Called from one thread.
class ArpLink {
public:
    virtual ~ArpLink() = default;
    // 0, or the errno of the failed call: EPERM or EACCES without CAP_NET_RAW.
    virtual int Open() = 0;
    // The interface's own hardware address, the sender of its probes; nullopt when it has none.
    virtual std::optional<MacAddress> HardwareAddress(unsigned interfaceIndex) = 0;
    // Sends one ARP packet to the Ethernet broadcast address through the interface: 0 or errno.
    virtual int Send(unsigned interfaceIndex, std::span<const std::uint8_t> packet) = 0;
    // Waits at most maxWait for an ARP packet on any interface, then reads every one waiting, up
    // to out.size(), without waiting again.
    virtual ArpReceive Receive(std::span<ArpFrame> out, Duration maxWait) = 0;
    virtual void Close() = 0;
};

}  // namespace quorvane
