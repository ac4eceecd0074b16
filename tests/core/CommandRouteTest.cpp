// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "core/discovery/CommandRoute.h"
#include "core/wire/BoardRecord.h"

namespace quorvane {
namespace {

// A board on the second network was configured through the first: the command must leave by the
// interfaces that heard it, whatever address the scan sent to, and by the system's route where
// the scan used it.
TEST(CommandRoute, ACommandGoesThroughTheNetworksTheBoardWasHeardOn) {
    const auto via = [](const char* address, unsigned index, const char* name) {
        return ScanTarget{{*ParseIpv4(address), ENET_UDP_PORT}, index, name};
    };
    const ScanTarget lan0 = via("255.255.255.255", 2, "lan0");
    const ScanTarget lan1 = via("255.255.255.255", 3, "lan1");
    const ScanTarget lan2 = via("255.255.255.255", 4, "lan2");
    const ScanTarget directedLan0 = via("10.0.0.255", 2, "lan0");
    const ScanTarget directedLan1 = via("10.0.0.255", 3, "lan1");
    const ScanTarget boardLan1 = via("10.0.0.7", 3, "lan1");
    const ScanTarget directed = via("192.168.7.255", 0, "");
    const ScanTarget routed = via("255.255.255.255", 0, "");
    struct Case {
        const char* name;
        std::vector<unsigned> heardOn;
        std::vector<ScanTarget> scan;
        std::vector<ScanTarget> expected;
    };
    const Case cases[] = {
        // Interfaces named (or every one that broadcasts).
        {"one of three interfaces", {3}, {lan0, lan1, lan2}, {lan1}},
        {"two interfaces, scan order", {4, 2}, {lan0, lan1, lan2}, {lan0, lan2}},
        // Addresses given: the system routes them.
        {"only an address", {5}, {directed}, {directed}},
        {"the system's route", {2}, {routed}, {routed}},
        {"a routed target beside interface targets", {3}, {lan1, lan2, directed}, {lan1, directed}},
        // Both: --interface lan0 --interface lan1 --broadcast 10.0.0.255 --broadcast 10.0.0.7.
        {"a directed broadcast through two interfaces",
         {3},
         {directedLan0, directedLan1},
         {directedLan1}},
        {"two addresses through two interfaces",
         {3},
         {directedLan0, directedLan1, via("10.0.0.7", 2, "lan0"), boardLan1},
         {directedLan1, boardLan1}},
        // Heard on none of the scan's interfaces: where the scan went.
        {"heard where nothing was sent", {9}, {lan0, lan1}, {lan0, lan1}},
        {"arrival interface unknown",
         {},
         {directedLan0, directedLan1},
         {directedLan0, directedLan1}},
        {"no targets", {3}, {}, {}},
    };
    for (const Case& c : cases) {
        BoardEntry board;
        board.interfaceIndexes = c.heardOn;
        EXPECT_EQ(RouteCommand(board, c.scan), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace quorvane
