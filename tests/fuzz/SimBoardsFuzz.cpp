// SPDX-License-Identifier: MIT
// The simulator's --boards file: any text is refused with one line naming what is wrong, or read
// into boards whose JSON and replies give back exactly what was read.
#include <cstring>
#include <stdexcept>
#include <string>

#include "FuzzCheck.h"
#include "core/formats/BoardJson.h"
#include "core/wire/BoardRecord.h"
#include "sim/BoardSet.h"
#include "sim/BoardSource.h"

namespace {

using namespace quorvane;
using fuzz::Require;

bool SameBytes(const BoardRecord& a, const BoardRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<sim::SimBoard> boards;
    try {
        boards = sim::BoardsFromJsonText(text);
    } catch (const std::invalid_argument& e) {
        const std::string why = e.what();
        Require(!why.empty() && why.find('\n') == std::string::npos, "a refusal is one line", why);
        return 0;
    }
    for (const sim::SimBoard& board : boards) {
        // RecordFromJson zeroes what JSON does not carry, so the round trip is exact.
        const BoardRecord again = RecordFromJson(RecordToJson(board.record));
        Require(SameBytes(again, board.record), "a board read gives back its JSON", text);
        Require(!board.ignoresConfig, "a file's boards take configuration commands");
    }
    const sim::BoardSet set(boards);
    Require(set.Size() == boards.size(), "every board read is emulated");
    for (std::size_t i = 0; i < set.Size(); ++i) {
        const DecodeResult reply = DecodeReply(set.Reply(i));
        Require(reply.packet.has_value(), "a board's reply is a reply");
        BoardRecord expected = boards[i].record;
        const BoardRecord header = MakeCommandPacket(ENET_OP_REPLY);
        std::memcpy(expected.magic, header.magic, sizeof expected.magic);
        expected.command = header.command;
        expected.operation = header.operation;
        Require(SameBytes(*reply.packet, expected), "a board's reply reports the board", text);
    }
    return 0;
}
