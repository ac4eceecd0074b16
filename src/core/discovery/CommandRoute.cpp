// SPDX-License-Identifier: MIT
#include "core/discovery/CommandRoute.h"

#include <algorithm>

namespace quorvane {

// Picks the scan targets that can reach one board: with targets on interfaces 0, 2 and 3 and a
// board heard on 2, it returns those on 0 and 2.
std::vector<ScanTarget> RouteCommand(const BoardEntry& board,
                                     const std::vector<ScanTarget>& scanTargets) {
    const auto& heard = board.interfaceIndexes;
    std::vector<ScanTarget> route;
    for (const ScanTarget& target : scanTargets) {
        const bool routedBySystem = target.interfaceIndex == 0;
        if (routedBySystem ||
            std::find(heard.begin(), heard.end(), target.interfaceIndex) != heard.end()) {
            route.push_back(target);
        }
    }
    return route.empty() ? scanTargets : route;
}

}  // namespace quorvane
