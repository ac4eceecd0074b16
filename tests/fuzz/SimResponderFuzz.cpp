// SPDX-License-Identifier: MIT
// The simulator's responder under any sequence of datagrams, from any sender, with any faults:
// it answers only discovery requests, with the boards' own replies where its mode says, applies
// a configuration command to the boards it names and to no other, and logs one line per event.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "core/wire/BoardRecord.h"
#include "core/wire/ConfigurationCommand.h"
#include "core/wire/TextField.h"
#include "sim/BoardGenerator.h"
#include "sim/Responder.h"

namespace {

using namespace quorvane;
using fuzz::Require;

// Reads the fuzzer's bytes in order; past the end every read is 0.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // The first byte read ends up highest, so 0A 00 00 01 gives 0x0A000001, the address 10.0.0.1.
    // Input that ends midway fills the low bytes with zeros: a lone 0A gives 0x0A000000.
    std::uint32_t Word() {
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w = (w << 8) | Byte();
        return w;
    }
    // Unlike Byte, this does not pad: it stops at the end of the input, so the result may hold
    // fewer than n bytes.
    std::vector<std::uint8_t> Bytes(std::size_t n) {
        std::vector<std::uint8_t> out;
        while (out.size() < n && m_at < m_size) out.push_back(m_data[m_at++]);
        return out;
    }
    bool AtEnd() const { return m_at >= m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

void CheckNote(const std::string& note) {
    Require(!note.empty() && fuzz::IsValidUtf8(note) && !fuzz::HasControl(note),
            "a note is one clean line", note);
}

// What a board keeps of a command (received form).
void Keep(BoardRecord& board, const BoardRecord& command) {
    board.ipAddress = command.ipAddress;
    board.subnetMask = command.subnetMask;
    board.gateway = command.gateway;
    board.dhcp = command.dhcp != 0 ? 1 : 0;
    const std::string name = FieldBytes(command.deviceName, ENET_NAME_LEN);
    // The field is cleared first so that a shorter name leaves no tail of the older one, which the
    // whole-record comparison at the end would see.
    std::memset(board.deviceName, 0, ENET_NAME_LEN);
    std::memcpy(board.deviceName, name.data(), name.size());
    board.tcpPort = command.tcpPort;
    board.baudCode = command.baudCode;
}

}  // namespace

// Drives the responder and a simple model side by side: expected holds what each board should end
// up with, by the same index as boards. The first bytes choose boards and faults; then each step
// builds one datagram, checks the response and applies what is due.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    const std::uint8_t flags = in.Byte();
    std::vector<sim::SimBoard> boards = sim::GenerateBoards(1 + in.Byte() % 4, in.Byte() % 3);
    // The copy is made before ignoresConfig is set below, so with both flags the first board
    // ignores commands while its twin still obeys them.
    if (flags & 0x01) boards.push_back(boards.front());  // two boards with one MAC
    if (flags & 0x02) boards.front().ignoresConfig = true;

    sim::ResponderSettings settings;
    settings.replyMode = (flags & 0x04) ? sim::ReplyMode::Broadcast : sim::ReplyMode::Unicast;
    settings.bindAddress = (flags & 0x08) ? 0xC0000202u : 0x7F000001u;
    settings.applyDelay = Duration{in.Byte() * 10};
    settings.misbehaviour.malformed = (flags & 0x10) != 0;
    // A byte of 255 gives exactly 1.0 and a byte of 0 exactly 0.0, so the comparisons with 0
    // further down are exact.
    settings.misbehaviour.dropProbability = (flags & 0x20) ? in.Byte() / 255.0 : 0.0;
    settings.misbehaviour.duplicateProbability = (flags & 0x40) ? in.Byte() / 255.0 : 0.0;
    // Both bytes are read even when the delay flag is clear, so that flag does not shift the input
    // after them. Adding to low keeps delayMin at or below delayMax: bytes 20 and 30 give 20 to
    // 50.
    const int low = in.Byte(), high = low + in.Byte();
    if (flags & 0x80) {
        settings.misbehaviour.delayMin = Duration{low};
        settings.misbehaviour.delayMax = Duration{high};
    }
    settings.seed = in.Word();

    std::vector<BoardRecord> expected;
    for (const auto& b : boards) expected.push_back(b.record);
    sim::Responder responder(sim::BoardSet(boards), settings);
    const auto& m = settings.misbehaviour;

    // Time starts at zero and moves only by bytes of the input, never by a clock, so delays cost
    // no waiting and an input replays with the same times.
    TimePoint now{};
    for (int step = 0; step < 64 && !in.AtEnd(); ++step) {
        const std::uint8_t kind = in.Byte();
        const Ipv4Endpoint from{in.Word(), static_cast<std::uint16_t>(in.Word())};
        now += Duration{in.Byte() * 8};
        std::vector<std::uint8_t> datagram;
        // The low two bits pick the datagram and the top bit of the same byte its variation: 0x81
        // is a request with a byte changed, 0x82 a command whose MAC is altered.
        switch (kind % 4) {
            case 0:  // anything at all
                datagram = in.Bytes(in.Byte());
                break;
            case 1: {  // the request, perhaps with one byte changed
                const PacketBytes request = ToBytes(MakeDiscoveryRequest());
                datagram.assign(request.begin(), request.end());
                const std::uint8_t at = in.Byte(), value = in.Byte();
                // The position wraps into the packet: 120 % 117 changes byte 3, in the header. A
                // value of 0 changes nothing.
                if (kind & 0x80) datagram[at % datagram.size()] ^= value;
                break;
            }
            case 2: {  // a command for one of the boards or for a stranger
                ConfigSettings s;
                s.ipAddress = in.Word();
                s.subnetMask = in.Word();
                s.gateway = in.Word();
                s.dhcp = in.Byte() & 1;
                const std::vector<std::uint8_t> name = in.Bytes(in.Byte() % 32);
                s.deviceName.assign(name.begin(), name.end());
                s.tcpPort = static_cast<std::uint16_t>(in.Word());
                s.baud = ENET_BAUD_TEXTS[in.Byte() % ENET_BAUD_TEXTS.size()];
                std::uint8_t mac[6];
                std::memcpy(mac, boards[in.Byte() % boards.size()].record.mac, 6);
                if (kind & 0x80) mac[5] ^= 0xFF;
                const PacketBytes bytes = ToBytes(BuildConfigurationCommand(mac, s));
                datagram.assign(bytes.begin(), bytes.end());
                break;
            }
            default: {  // another simulator's reply
                const PacketBytes reply =
                    sim::BoardSet({boards[in.Byte() % boards.size()]}).Reply(0);
                datagram.assign(reply.begin(), reply.end());
                break;
            }
        }

        const sim::Response response = responder.HandleDatagram(datagram, from, now);
        CheckNote(response.note);
        // A changed byte past the header is still a request: a board reads only the header.
        const bool header = datagram.size() == ENET_PACKET_SIZE &&
                            std::memcmp(datagram.data(), "KWPT\x00\x04\x00", 7) == 0;
        Require(response.datagrams.empty() || header, "only a discovery request is answered");
        if (header && m.dropProbability == 0)
            Require(!response.datagrams.empty(), "a request is answered");
        // Judged by the bytes and not by kind, since a changed byte 6 can turn a request into a
        // command. The size is tested first, so that byte 6 exists.
        if (datagram.size() == ENET_PACKET_SIZE && datagram[6] == ENET_OP_CONFIGURE &&
            std::memcmp(datagram.data(), "KWPT\x00\x04", 6) == 0) {
            BoardRecord command = FromBytes(
                std::span<const std::uint8_t, ENET_PACKET_SIZE>(datagram.data(), datagram.size()));
            ToReceivedForm(command);
            // No early exit, since two boards may share the MAC. The model changes at once though
            // the responder may apply the command later: the two are compared only after
            // everything is due.
            for (std::size_t i = 0; i < boards.size(); ++i) {
                if (std::memcmp(boards[i].record.mac, command.mac, 6) == 0 &&
                    !boards[i].ignoresConfig) {
                    Keep(expected[i], command);
                }
            }
        }

        Ipv4Endpoint to = from;
        if (settings.replyMode == sim::ReplyMode::Broadcast) {
            to.address = sim::Responder::BroadcastAddressFor(settings.bindAddress, from.address);
        }
        std::size_t malformed = 0;
        for (const auto& out : response.datagrams) {
            Require(out.to == to, "a reply goes to the sender, or by broadcast at its port");
            Require(out.sendAt >= now + m.delayMin &&
                        out.sendAt <= now + std::max(m.delayMax, m.delayMin),
                    "a reply leaves within the delay asked");
            if (out.bytes.size() != ENET_PACKET_SIZE) {
                ++malformed;
                continue;
            }
            bool known = false;
            // This search must come before ApplyDue below, which may change a board's settings and
            // with them its reply.
            for (std::size_t i = 0; i < responder.Boards().Size(); ++i) {
                const PacketBytes& reply = responder.Boards().Reply(i);
                known = known || std::equal(out.bytes.begin(), out.bytes.end(), reply.begin());
            }
            Require(known, "a 117-byte reply is one of the boards' own");
        }
        Require(malformed == (m.malformed && !response.datagrams.empty() ? 3 : 0),
                "the malformed datagrams come only when asked, three per burst");
        // With dropping and duplication off the count is exact: four boards with malformed
        // datagrams asked give 4 + 3 = 7. Twins with one MAC count as two.
        if (!response.datagrams.empty() && m.dropProbability == 0 && m.duplicateProbability == 0) {
            Require(response.datagrams.size() == boards.size() + malformed,
                    "every board answers once");
        }
        for (const std::string& note : responder.ApplyDue(now)) CheckNote(note);
    }

    // The longest apply delay is 255 * 10 = 2550, so this jump makes every pending command due.
    for (const std::string& note : responder.ApplyDue(now + Duration{1000000})) CheckNote(note);
    Require(!responder.NextApply().has_value(), "every command is applied in the end");
    Require(responder.Boards().Size() == boards.size(), "the boards stay the boards");
    for (std::size_t i = 0; i < boards.size(); ++i) {
        Require(
            std::memcmp(&responder.Boards().Board(i).record, &expected[i], sizeof(BoardRecord)) == 0,
            "a board holds what the commands for its MAC set, and nothing else");
        // The reply is checked apart from the record, since a record updated without its reply
        // would pass the comparison above.
        const DecodeResult reply = DecodeReply(responder.Boards().Reply(i));
        Require(
            reply.packet && std::memcmp(reply.packet->mac, expected[i].mac, 6) == 0 &&
                reply.packet->tcpPort == expected[i].tcpPort &&
                std::memcmp(reply.packet->deviceName, expected[i].deviceName, ENET_NAME_LEN) == 0,
            "a board's reply reports what it holds");
    }
    return 0;
}
