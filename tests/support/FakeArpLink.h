// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "core/network/ArpLink.h"
#include "core/network/ArpPacket.h"
#include "support/FakeClock.h"

namespace quorvane::testing {

// An ArpLink on a FakeClock: hosts that hold addresses answer each probe after their delay;
// a receive with nothing due moves the clock on by its wait.
class FakeArpLink final : public ArpLink {
public:
    explicit FakeArpLink(FakeClock& clock) : m_clock(clock) {}

    struct Holder {
        MacAddress mac{};
        Duration delay{10};
    };
    struct SentProbe {
        unsigned interfaceIndex = 0;
        ArpPacket packet;
        Duration at{};  // the clock's elapsed time when it was sent
    };

    // The host that answers for address on the interface's link.
    void Hold(unsigned interfaceIndex, Ipv4Address address, Holder holder) {
        m_holders[{interfaceIndex, address}] = holder;
    }
    // A frame that arrives at the first receive, whatever was sent.
    void Deliver(unsigned interfaceIndex, std::vector<std::uint8_t> bytes) {
        Queue(interfaceIndex, std::move(bytes), m_clock.Now());
    }

    int openError = 0;
    int sendError = 0;
    std::map<unsigned, MacAddress> ownMacs;
    std::vector<SentProbe> sent;
    bool open = false;

    int Open() override {
        open = openError == 0;
        return openError;
    }
    std::optional<MacAddress> HardwareAddress(unsigned interfaceIndex) override {
        const auto it = ownMacs.find(interfaceIndex);
        if (it == ownMacs.end()) return std::nullopt;
        return it->second;
    }
    int Send(unsigned interfaceIndex, std::span<const std::uint8_t> bytes) override {
        if (sendError != 0) return sendError;
        const std::optional<ArpPacket> packet = DecodeArp(bytes);
        if (!packet) return EINVAL;
        sent.push_back({interfaceIndex, *packet, m_clock.Elapsed()});
        const auto it = m_holders.find({interfaceIndex, packet->targetAddress});
        if (it == m_holders.end()) return 0;
        // As a Linux host answers a probe: a reply from the address, to the prober's MAC.
        ArpPacket reply;
        reply.operation = ArpPacket::REPLY;
        reply.senderMac = it->second.mac;
        reply.senderAddress = packet->targetAddress;
        reply.targetMac = packet->senderMac;
        const auto encoded = EncodeArp(reply);
        Queue(interfaceIndex, {encoded.begin(), encoded.end()}, m_clock.Now() + it->second.delay);
        return 0;
    }
    ArpReceive Receive(std::span<ArpFrame> out, Duration maxWait) override {
        ArpReceive result;
        const TimePoint until = m_clock.Now() + maxWait;
        std::stable_sort(m_queue.begin(), m_queue.end(),
                         [](const Pending& a, const Pending& b) { return a.due < b.due; });
        if (m_queue.empty() || m_queue.front().due > until) {
            m_clock.Advance(std::chrono::duration_cast<Duration>(until - m_clock.Now()));
            return result;
        }
        if (m_queue.front().due > m_clock.Now()) {
            m_clock.Advance(
                std::chrono::duration_cast<Duration>(m_queue.front().due - m_clock.Now()));
        }
        while (!m_queue.empty() && m_queue.front().due <= m_clock.Now() &&
               result.count < out.size()) {
            ArpFrame& f = out[result.count++];
            const std::vector<std::uint8_t>& bytes = m_queue.front().bytes;
            f.length = std::min(bytes.size(), f.bytes.size());
            std::copy_n(bytes.begin(), f.length, f.bytes.begin());
            f.interfaceIndex = m_queue.front().interfaceIndex;
            m_queue.erase(m_queue.begin());
        }
        result.kind = ArpReceive::Kind::Frames;
        return result;
    }
    void Close() override { open = false; }

private:
    struct Pending {
        TimePoint due;
        unsigned interfaceIndex;
        std::vector<std::uint8_t> bytes;
    };
    void Queue(unsigned interfaceIndex, std::vector<std::uint8_t> bytes, TimePoint due) {
        m_queue.push_back({due, interfaceIndex, std::move(bytes)});
    }

    FakeClock& m_clock;
    std::map<std::pair<unsigned, Ipv4Address>, Holder> m_holders;
    std::vector<Pending> m_queue;
};

}  // namespace quorvane::testing
