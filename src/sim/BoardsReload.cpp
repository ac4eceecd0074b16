// SPDX-License-Identifier: MIT
#include "sim/BoardsReload.h"

#include <stdexcept>
#include <utility>

#include "sim/BoardSource.h"

namespace quorvane::sim {

// Reads the boards file again on request, swaps the result into the responder and logs how it
// went. The new set is loaded completely before the responder is touched, so a file refused with
// std::invalid_argument changes nothing. The config and the responder are held by reference and
// must outlive this object.
BoardsReload::BoardsReload(const SimConfig& config, Responder& responder, SimServer::LogSink log)
    : m_config(config), m_responder(responder), m_log(std::move(log)) {}

void BoardsReload::Reload() {
    if (!m_config.boardsFile) {
        m_log("SIGHUP ignored: the boards are generated (--count), there is no file to read again");
        return;
    }
    try {
        std::vector<SimBoard> boards = LoadBoards(m_config);
        // Taken before the move below, which leaves the vector's size unreliable.
        const std::size_t count = boards.size();
        const std::size_t dropped = m_responder.ReplaceBoards(BoardSet(std::move(boards)));
        m_log("reloaded " + *m_config.boardsFile + ": " + std::to_string(count) +
              (count == 1 ? " board" : " boards") +
              (dropped > 0 ? ", " + std::to_string(dropped) + " configuration commands dropped"
                           : ""));
    } catch (const std::invalid_argument& e) {
        m_log(std::string("reload refused, the boards stay as they were: ") + e.what());
    }
}

}  // namespace quorvane::sim
