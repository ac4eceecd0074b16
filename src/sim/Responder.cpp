// SPDX-License-Identifier: MIT
#include "sim/Responder.h"

#include <cstring>

#include "core/wire/TextField.h"

namespace quorvane::sim {

namespace {

// Turns received datagrams into replies and scheduled changes without a socket or a clock of its
// own: the caller passes the time in and sends what comes back. HandleDatagram checks size and
// header, then has Discover build the replies at once or Configure queue the command with its due
// time. Queued commands take effect when the caller runs ApplyDue, and NextApply tells it when the
// next one is due. The queue names boards by their index, so ReplaceBoards has to empty it when
// the set changes.
constexpr Ipv4Address LOOPBACK_BROADCAST = 0x7FFFFFFFu;

std::string Describe(std::size_t count, const char* what) {
    return std::to_string(count) + " " + what;
}

}  // namespace

std::string EndpointText(Ipv4Endpoint endpoint) {
    return AddressToText(endpoint.address) + ":" + std::to_string(endpoint.port);
}

// Drops, duplicates and delays all draw from this one generator, so a seed repeats a run only if
// the requests come in the same order too.
Responder::Responder(BoardSet boards, ResponderSettings settings)
    : m_boards(std::move(boards)), m_settings(settings), m_random(settings.seed) {}

Ipv4Address Responder::BroadcastAddressFor(Ipv4Address bound, Ipv4Address sender) {
    return IsLoopback(bound) || IsLoopback(sender) ? LOOPBACK_BROADCAST : IPV4_LIMITED_BROADCAST;
}

Response Responder::HandleDatagram(std::span<const std::uint8_t> datagram, Ipv4Endpoint from,
                                   TimePoint now) {
    const std::string source = EndpointText(from);
    // The exact size also makes the fixed-size view and the reads of bytes 4 and 5 below valid.
    if (datagram.size() != ENET_PACKET_SIZE) {
        return {{},
                "ignored " + std::to_string(datagram.size()) + "-byte datagram from " + source +
                    ": not 117 bytes"};
    }
    BoardRecord packet = FromBytes(datagram.first<ENET_PACKET_SIZE>());
    // Read from the raw bytes, high byte first, as the record is not in received form yet: 00 04
    // gives 4.
    const std::uint16_t command =
        static_cast<std::uint16_t>((static_cast<unsigned>(datagram[4]) << 8) | datagram[5]);
    if (std::memcmp(packet.magic, "KWPT", 4) != 0 || command != ENET_COMMAND) {
        return {{}, "ignored datagram from " + source + ": not \"KWPT\" with command 4"};
    }
    switch (packet.operation) {
        case ENET_OP_DISCOVER:
            return Discover(from, now);
        case ENET_OP_CONFIGURE:
            ToReceivedForm(packet);
            return Configure(packet, from, now);
        default:
            return {{},
                    "ignored datagram from " + source + ": operation " +
                        std::to_string(packet.operation) +
                        (packet.operation == ENET_OP_REPLY ? " (a reply)" : "")};
    }
}

TimePoint Responder::SendTime(TimePoint now) {
    const Misbehaviour& m = m_settings.misbehaviour;
    // With no maximum nothing is drawn at all. Otherwise both bounds are included and the minimum
    // must not exceed the maximum.
    if (m.delayMax.count() <= 0) return now;
    std::uniform_int_distribution<Duration::rep> delay(m.delayMin.count(), m.delayMax.count());
    return now + Duration{delay(m_random)};
}

Response Responder::Discover(Ipv4Endpoint from, TimePoint now) {
    const Misbehaviour& m = m_settings.misbehaviour;
    Ipv4Endpoint to = from;
    if (m_settings.replyMode == ReplyMode::Broadcast) {
        // Only the address changes; the reply still goes to the sender's port.
        to.address = BroadcastAddressFor(m_settings.bindAddress, from.address);
    }

    Response response;
    response.datagrams.reserve(m_boards.Size() + 3);
    std::size_t malformed = 0;
    if (m.malformed) {
        // Cut from a real reply, so that a reader that truncates or pads takes it for a board.
        const PacketBytes model =
            m_boards.Size() > 0 ? m_boards.Reply(0) : ToBytes(MakeCommandPacket(ENET_OP_REPLY));
        for (const std::size_t size : MALFORMED_SIZES) {
            std::vector<std::uint8_t> bytes(size, 0);
            // With 117-byte packets the sizes are 60, 116 and 118: the first two are cut short,
            // the last is a whole reply and one zero byte.
            std::memcpy(bytes.data(), model.data(), std::min(size, model.size()));
            response.datagrams.push_back({std::move(bytes), to, SendTime(now)});
            ++malformed;
        }
    }

    std::bernoulli_distribution drop(m.dropProbability);
    std::bernoulli_distribution duplicate(m.duplicateProbability);
    std::size_t dropped = 0;
    std::size_t duplicated = 0;
    for (std::size_t i = 0; i < m_boards.Size(); ++i) {
        // A dropped reply skips the duplicate and delay draws, so one drop shifts the random
        // numbers of the boards after it.
        if (drop(m_random)) {
            ++dropped;
            continue;
        }
        const PacketBytes& reply = m_boards.Reply(i);
        const int copies = duplicate(m_random) ? 2 : 1;
        if (copies == 2) ++duplicated;
        for (int c = 0; c < copies; ++c) {
            // Each copy draws its own send time, so the two may leave at different moments.
            response.datagrams.push_back(
                {std::vector<std::uint8_t>(reply.begin(), reply.end()), to, SendTime(now)});
        }
    }

    // The count is of boards that answered, not of datagrams: 5 boards with 1 dropped and 1
    // duplicated give "4 replies", though 5 datagrams leave.
    response.note = "discovery request from " + EndpointText(from) + ": " +
                    Describe(m_boards.Size() - dropped, "replies") + " to " + EndpointText(to);
    if (dropped + duplicated + malformed > 0) {
        response.note += " (" + Describe(dropped, "dropped") + ", " +
                         Describe(duplicated, "duplicated") + ", " +
                         Describe(malformed, "malformed") + ")";
    }
    if (m.delayMax.count() > 0) {
        response.note += ", delayed " + std::to_string(m.delayMin.count()) + "-" +
                         std::to_string(m.delayMax.count()) + " ms";
    }
    return response;
}

Response Responder::Configure(const BoardRecord& command, Ipv4Endpoint from, TimePoint now) {
    const std::string head = "configuration command from " + EndpointText(from) + " for " +
                             FormatMac(6, command.mac) + ": ";
    std::vector<std::size_t> targets;
    bool ignoring = false;
    // Several boards may share the MAC. Those that ignore configuration are left out, and they
    // matter for the note only when no other board is left.
    for (const std::size_t index : m_boards.FindByMac(command.mac)) {
        if (m_boards.Board(index).ignoresConfig) {
            ignoring = true;
        } else {
            targets.push_back(index);
        }
    }
    if (targets.empty()) {
        return {{},
                head + (ignoring ? "ignored, the board ignores configuration commands"
                                 : "ignored, no such board here")};
    }
    // Appending keeps the queue in due order as long as the times passed in never go backwards.
    m_pending.push_back({now + m_settings.applyDelay, command, std::move(targets)});
    return {{}, head + "applying in " + std::to_string(m_settings.applyDelay.count()) + " ms"};
}

std::vector<std::string> Responder::ApplyDue(TimePoint now) {
    std::vector<std::string> notes;
    // The front is the earliest, so the first command not yet due ends the loop. Commands for one
    // board apply in the order they came.
    while (!m_pending.empty() && m_pending.front().due <= now) {
        const PendingConfig& p = m_pending.front();
        const BoardRecord& c = p.command;
        for (const std::size_t index : p.boards) m_boards.Apply(index, c);
        notes.push_back("applied configuration to " + FormatMac(6, c.mac) + ": ip " +
                        AddressToText(c.ipAddress) + ", mask " + AddressToText(c.subnetMask) +
                        ", gateway " + AddressToText(c.gateway) + ", DHCP " +
                        (c.dhcp ? "on" : "off") + ", name \"" +
                        ShownField(c.deviceName, ENET_NAME_LEN) + "\", port " +
                        std::to_string(c.tcpPort) + ", baud code " + std::to_string(c.baudCode));
        // Has to come last: p and c refer into the front entry.
        m_pending.pop_front();
    }
    return notes;
}

std::size_t Responder::ReplaceBoards(BoardSet boards) {
    m_boards = std::move(boards);
    const std::size_t dropped = m_pending.size();
    m_pending.clear();
    return dropped;
}

std::optional<TimePoint> Responder::NextApply() const {
    if (m_pending.empty()) return std::nullopt;
    return m_pending.front().due;
}

}  // namespace quorvane::sim
