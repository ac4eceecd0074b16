// SPDX-License-Identifier: MIT
#include "sim/BoardSource.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/formats/BoardJson.h"
#include "core/network/ErrorText.h"
#include "sim/BoardGenerator.h"

namespace quorvane::sim {

// Produces the simulator's boards from a JSON file or from the generator, then applies the
// configured overrides to either kind. BoardsFromJsonText reports parse and conversion errors as
// std::invalid_argument, the type LoadBoards also throws, adding the option and path. The size is
// checked before parsing and the board count after it.
std::vector<SimBoard> BoardsFromJsonText(const std::string& text) {
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) throw std::invalid_argument("not valid JSON");
    std::vector<SimBoard> boards;
    try {
        for (const BoardRecord& r : RecordsFromJson(document)) boards.push_back({r, false});
    } catch (const nlohmann::json::exception& e) {
        throw std::invalid_argument(e.what());
    }
    return boards;
}

std::vector<SimBoard> LoadBoards(const SimConfig& config) {
    std::vector<SimBoard> boards;
    if (config.boardsFile) {
        const std::string& path = *config.boardsFile;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            throw std::invalid_argument("--boards: cannot read " + path + ": " +
                                        GetErrorText(errno));
        }
        // A file of the most boards allowed is far smaller; reading on past the limit (a
        // device such as /dev/zero, a wrong file) would only exhaust memory.
        std::string text(SIM_MAX_BOARDS_FILE_BYTES + 1, '\0');
        // The buffer is one byte larger than the limit, so a file of exactly 64 MiB passes and a
        // longer one shows itself by filling it. A shorter file ends the read early, and gcount
        // gives what arrived.
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(in.gcount()));
        if (text.size() > SIM_MAX_BOARDS_FILE_BYTES) {
            throw std::invalid_argument("--boards: " + path + ": larger than " +
                                        std::to_string(SIM_MAX_BOARDS_FILE_BYTES >> 20) + " MiB");
        }
        try {
            boards = BoardsFromJsonText(text);
        } catch (const std::invalid_argument& e) {
            throw std::invalid_argument("--boards: " + path + ": " + e.what());
        }
        if (boards.size() > SIM_MAX_BOARDS) {
            throw std::invalid_argument("--boards: " + path + ": more than " +
                                        std::to_string(SIM_MAX_BOARDS) + " devices");
        }
    } else {
        boards = GenerateBoards(config.count, config.unknownEvery);
    }

    for (SimBoard& board : boards) {
        // Set for every board before the MAC list is handled; that loop only turns the flag on, so
        // the order keeps both options in effect.
        board.ignoresConfig = config.ignoreConfig;
        if (config.sharedAddress) {
            board.record.ipAddress = *config.sharedAddress;
            board.record.dhcp = 0;
        }
    }
    for (const MacAddress& mac : config.ignoreConfigFor) {
        bool found = false;
        for (SimBoard& board : boards) {
            // The search goes on after a match, because a file may list the same MAC more than
            // once and each such board must be marked.
            if (std::equal(mac.begin(), mac.end(), board.record.mac)) {
                board.ignoresConfig = true;
                found = true;
            }
        }
        // A MAC that matches nothing stops the load instead of being passed over silently.
        if (!found) {
            throw std::invalid_argument("--ignore-config-for: " + FormatMac(6, mac.data()) +
                                        " is not one of the emulated boards");
        }
    }
    return boards;
}

}  // namespace quorvane::sim
