// SPDX-License-Identifier: MIT
#include "sim/BoardMove.h"

#include <algorithm>

namespace quorvane::sim {

// Derives two lists from a BoardSet without changing it: the serial endpoints of its boards, and
// copies of the boards at new addresses. Both keep the set's order, so an index means the same
// board in each.
std::vector<SerialBoard> SerialBoardsOf(const BoardSet& boards) {
    std::vector<SerialBoard> serial;
    serial.reserve(boards.Size());
    for (std::size_t i = 0; i < boards.Size(); ++i) {
        const BoardRecord& record = boards.Board(i).record;
        SerialBoard board;
        std::copy(std::begin(record.mac), std::end(record.mac), board.mac.begin());
        board.endpoint = {record.ipAddress, record.tcpPort};
        board.baud = BaudRate(record.baudCode).value_or(115200);
        serial.push_back(board);
    }
    return serial;
}

std::vector<SimBoard> MovedBoards(const BoardSet& boards) {
    std::vector<SimBoard> moved;
    moved.reserve(boards.Size());
    const auto step = static_cast<std::uint32_t>(std::max<std::size_t>(boards.Size(), 1));
    for (std::size_t i = 0; i < boards.Size(); ++i) {
        SimBoard board = boards.Board(i);
        board.record.ipAddress += step;
        moved.push_back(board);
    }
    return moved;
}

}  // namespace quorvane::sim
