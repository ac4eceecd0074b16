// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/discovery/ScanTarget.h"
#include "core/wire/BoardRecord.h"

namespace quorvane {
namespace {

// The address is dereferenced without a check, so it must be one that ParseIpv4 accepts. Only the
// exact name "lo" makes an entry loopback, and that also takes away its ability to broadcast.
NetworkInterface Own(std::string name, unsigned index, const char* address, bool up = true) {
    NetworkInterface entry;
    entry.name = std::move(name);
    entry.index = index;
    entry.address = *ParseIpv4(address);
    entry.prefixLength = 24;
    entry.up = up;
    entry.canBroadcast = true;
    entry.loopback = entry.name == "lo";
    if (entry.loopback) entry.canBroadcast = false;
    return entry;
}

// Each entry but two can carry a broadcast: lo cannot broadcast and eth2 is down. An empty choice
// therefore resolves to wlan0 and eth1, with indexes 2 and 3.
const std::vector<NetworkInterface> COMPUTER{
    Own("lo", 1, "127.0.0.1"), Own("wlan0", 2, "192.168.1.20"), Own("eth1", 3, "10.20.1.7"),
    Own("eth2", 4, "10.30.0.1", false)};

// Index 0 with an empty name stands for a target whose route is left to the system.
ScanTarget T(const char* address, unsigned index, const char* name) {
    return {{*ParseIpv4(address), ENET_UDP_PORT}, index, name};
}

TEST(PlanTargets, WhereTheRequestsGo) {
    struct Row {
        const char* name;
        TargetChoice choice;
        std::vector<ScanTarget> targets;
    };
    // In each choice the first braces hold interface names and the second hold addresses. Named
    // interfaces and addresses multiply after duplicates are removed: two names with the same
    // address given twice make 2 targets, not 4.
    const Row rows[] = {
        {"EveryInterfaceThatCarriesBroadcasts",
         {},
         {T("255.255.255.255", 2, "wlan0"), T("255.255.255.255", 3, "eth1")}},
        {"OneInterface", {{"eth1"}, {}}, {T("255.255.255.255", 3, "eth1")}},
        {"AnInterfaceNamedTwiceOnce", {{"eth1", "eth1"}, {}}, {T("255.255.255.255", 3, "eth1")}},
        {"LoopbackWhenNamed", {{"lo"}, {}}, {T("255.255.255.255", 1, "lo")}},
        {"AddressesRoutedBySystem",
         {{}, {*ParseIpv4("192.168.1.255"), *ParseIpv4("10.9.9.9")}},
         {T("192.168.1.255", 0, ""), T("10.9.9.9", 0, "")}},
        {"AnAddressGivenTwiceOnce",
         {{}, {*ParseIpv4("10.9.9.9"), *ParseIpv4("192.168.1.255"), *ParseIpv4("10.9.9.9")}},
         {T("10.9.9.9", 0, ""), T("192.168.1.255", 0, "")}},
        {"AnAddressGivenTwiceOnceThroughEachNamedInterface",
         {{"wlan0", "eth1"}, {*ParseIpv4("10.9.9.9"), *ParseIpv4("10.9.9.9")}},
         {T("10.9.9.9", 2, "wlan0"), T("10.9.9.9", 3, "eth1")}},
        {"AddressThroughNamedInterfaces",
         {{"wlan0", "eth1"}, {*ParseIpv4("10.9.9.9")}},
         {T("10.9.9.9", 2, "wlan0"), T("10.9.9.9", 3, "eth1")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TargetPlan plan = PlanTargets(row.choice, COMPUTER);
        EXPECT_EQ(plan.error, "");
        // The vectors are compared element by element, so the order of the targets counts as well
        // as their content.
        EXPECT_EQ(plan.targets, row.targets);
    }
}

TEST(PlanTargets, ANamedInterfaceMustExistAndBeUp) {
    EXPECT_EQ(PlanTargets({{"eth7"}, {}}, COMPUTER).error, "unknown interface eth7");
    // One unusable name fails the whole plan, even though eth1 beside it is up.
    EXPECT_EQ(PlanTargets({{"eth1", "eth2"}, {}}, COMPUTER).error, "interface eth2 is down");
    EXPECT_TRUE(PlanTargets({{"eth7"}, {}}, COMPUTER).targets.empty());
}

TEST(PlanTargets, NothingToBroadcastOnIsAnEmptyPlanWithoutError) {
    // Neither entry qualifies, lo for lack of broadcast and eth2 for being down. A caller must
    // therefore test for empty targets separately, since the error text stays empty.
    const TargetPlan plan =
        PlanTargets({}, {Own("lo", 1, "127.0.0.1"), Own("eth2", 4, "10.30.0.1", false)});
    EXPECT_TRUE(plan.targets.empty());
    EXPECT_EQ(plan.error, "");
}

}  // namespace
}  // namespace quorvane
