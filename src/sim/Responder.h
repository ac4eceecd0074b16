// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/network/Clock.h"
#include "core/wire/Ipv4.h"
#include "sim/BoardSet.h"
#include "sim/Outgoing.h"
#include "sim/SimConfig.h"

namespace quorvane::sim {

struct ResponderSettings {
    ReplyMode replyMode = ReplyMode::Unicast;
    Ipv4Address bindAddress = IPV4_LOOPBACK;  // decides where a broadcast reply may go
    Duration applyDelay{1000};
    Misbehaviour misbehaviour;
    std::uint64_t seed = 0;
};

// What one received datagram leads to: the datagrams to send and a line for the log.
struct Response {
    std::vector<Outgoing> datagrams;
    std::string note;
};

// The boards' side of the protocol, without sockets: a datagram and the time in, the datagrams
// to send (with their destinations and send times) out. Answers a discovery request with one
// reply per board, schedules a configuration command for the board it names and ignores every
// other datagram, replies (operation 1) included, so that simulators never answer each other.
class Responder {
public:
    // The datagram sizes that --malformed adds ahead of each burst: short, one short, one long.
    static constexpr std::size_t MALFORMED_SIZES[] = {60, ENET_PACKET_SIZE - 1,
                                                      ENET_PACKET_SIZE + 1};

    Responder(BoardSet boards, ResponderSettings settings);

    Response HandleDatagram(std::span<const std::uint8_t> datagram, Ipv4Endpoint from,
                            TimePoint now);
    // Applies the configuration commands whose delay has passed; one log line for each.
    std::vector<std::string> ApplyDue(TimePoint now);
    std::optional<TimePoint> NextApply() const;

    const BoardSet& Boards() const { return m_boards; }
    // Emulates these boards from now on (a reload of the boards file): replies already waiting
    // still go, configuration commands not yet applied are dropped, since they name boards of the
    // old set. Returns how many were dropped.
    std::size_t ReplaceBoards(BoardSet boards);

    // Where a broadcast reply goes: the loopback broadcast when the simulator is bound to a
    // loopback address or the request came over loopback, so that such a reply never leaves the
    // machine; the limited broadcast otherwise.
    static Ipv4Address BroadcastAddressFor(Ipv4Address bound, Ipv4Address sender);

private:
    struct PendingConfig {
        TimePoint due;
        BoardRecord command;  // received form
        std::vector<std::size_t> boards;
    };

    Response Discover(Ipv4Endpoint from, TimePoint now);
    Response Configure(const BoardRecord& command, Ipv4Endpoint from, TimePoint now);
    TimePoint SendTime(TimePoint now);

    BoardSet m_boards;
    ResponderSettings m_settings;
    std::mt19937_64 m_random;
    std::deque<PendingConfig> m_pending;  // in due order: the delay is the same for all
};

// "192.0.2.1:40000"
std::string EndpointText(Ipv4Endpoint endpoint);

}  // namespace quorvane::sim
