// SPDX-License-Identifier: MIT
#include "core/network/ArpProber.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>

#include "core/network/ArpPacket.h"
#include "core/network/ErrorText.h"

namespace quorvane {

namespace {

// Finds out by ARP which hosts hold the requested addresses. Probe drops repeated requests, opens
// the link, looks up the own MAC of each interface, then alternates sending and listening until
// every request is answered or the tries run out. The answers gathered so far decide which
// requests the next round sends again. Once Open has succeeded, each way out closes the link
// first. A failed send or receive ends the whole probe, and its result carries none of the answers
// already gathered.
ProbeResult FailedWith(const std::string& call, int error) {
    ProbeResult result;
    result.status = ProbeResult::Status::Failed;
    result.error = error;
    result.failure = call + ": " + GetErrorText(error);
    return result;
}

}  // namespace

ProbeResult ArpProber::Probe(const std::vector<ProbeRequest>& requests) {
    std::vector<ProbeRequest> pending;
    for (const ProbeRequest& r : requests) {
        // The interface is part of the comparison, so one address on two interfaces stays two
        // requests.
        if (std::find(pending.begin(), pending.end(), r) == pending.end()) pending.push_back(r);
    }
    if (pending.empty()) return {};
    if (const int error = m_link.Open(); error != 0) {
        if (error == EPERM || error == EACCES) {
            ProbeResult result;
            result.status = ProbeResult::Status::NotPermitted;
            result.error = error;
            return result;
        }
        return FailedWith("socket(AF_PACKET)", error);
    }
    std::map<unsigned, MacAddress> own;
    for (const ProbeRequest& r : pending) {
        if (own.count(r.interfaceIndex)) continue;
        const std::optional<MacAddress> mac = m_link.HardwareAddress(r.interfaceIndex);
        if (!mac) {
            m_link.Close();
            return FailedWith(
                "the hardware address of interface " + std::to_string(r.interfaceIndex), ENODEV);
        }
        own[r.interfaceIndex] = *mac;
    }

    ProbeResult result;
    const auto answered = [&result](const ProbeRequest& r) {
        return std::any_of(
            result.answers.begin(), result.answers.end(), [&r](const ProbeAnswer& a) {
                return a.address == r.address && a.interfaceIndex == r.interfaceIndex;
            });
    };
    std::array<ArpFrame, 64> frames{};
    const TimePoint start = m_clock.Now();
    // Zero or negative tries still probe once.
    const int tries = std::max(1, m_timing.tries);
    for (int round = 0; round < tries; ++round) {
        bool anySent = false;
        for (const ProbeRequest& r : pending) {
            if (answered(r)) continue;
            const auto bytes = EncodeArp(ArpProbe(r.address, own[r.interfaceIndex]));
            if (const int error = m_link.Send(r.interfaceIndex, bytes); error != 0) {
                m_link.Close();
                return FailedWith("sendto(" + AddressToText(r.address) + ")", error);
            }
            anySent = true;
        }
        if (!anySent) break;
        // Deadlines count from start, so time spent sending does not add up over the rounds. With
        // 3 tries, 200 ms apart and a last wait of 400 ms, the rounds end at 200, 400 and 800 ms.
        const TimePoint until = start + m_timing.interval * round +
                                (round + 1 < tries ? m_timing.interval : m_timing.lastWait);
        for (TimePoint now = m_clock.Now(); now < until; now = m_clock.Now()) {
            const ArpReceive got =
                m_link.Receive(frames, std::chrono::duration_cast<Duration>(until - now));
            if (got.kind == ArpReceive::Kind::Failed) {
                m_link.Close();
                return FailedWith("recvfrom", got.error);
            }
            for (std::size_t i = 0; i < got.count; ++i) {
                const ArpFrame& f = frames[i];
                const auto packet = DecodeArp(std::span(f.bytes.data(), f.length));
                if (!packet || packet->senderAddress == 0) continue;
                for (const ProbeRequest& r : pending) {
                    // Packets from the interface's own MAC don't count, so this computer is not
                    // reported as a holder of the address.
                    if (r.address != packet->senderAddress ||
                        r.interfaceIndex != f.interfaceIndex ||
                        packet->senderMac == own[r.interfaceIndex]) {
                        continue;
                    }
                    const ProbeAnswer answer{r.address, r.interfaceIndex, packet->senderMac};
                    // A host that answers several rounds is listed once, while a second MAC for
                    // the same address gets its own entry.
                    if (std::find(result.answers.begin(), result.answers.end(), answer) ==
                        result.answers.end()) {
                        result.answers.push_back(answer);
                    }
                }
            }
            // Leaves only the wait; the next round, if there is one, then finds nothing to send
            // and ends the loop. The whole batch has been read by now, so a second holder in it is
            // kept.
            if (std::all_of(pending.begin(), pending.end(), answered)) break;
        }
    }
    m_link.Close();
    return result;
}

}  // namespace quorvane
