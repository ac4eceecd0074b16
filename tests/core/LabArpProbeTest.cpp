// SPDX-License-Identifier: MIT
// The address probe for real, in the lab with two networks: a host in board network 0 holding
// an extra address, a free address nobody answers for, a peer beyond lan1's subnet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/network/PosixArpProber.h"
#include "lab/LabCheck.h"
#include "lab/LabNetworks.h"

namespace quorvane {
namespace {

// Sends address probes on two lab links and checks who answers and with which MAC. The test first
// adds an extra address to the peer in board network 0, then reads both peers' MACs with the ip
// tool, and only then probes, so the expected answers come from a source other than the prober. A
// second probe asks for the same address on the other link. Without the two-network lab the test
// is skipped.
TEST(LabArpProbe, HostsOnTheLinkAreNamedByTheirMacAndAFreeAddressIsFree) {
    if (!lab::InsidePrivateLab()) GTEST_SKIP() << "only inside tests/lab/lab-run";
    const auto networks = lab::TwoNetworkLab();
    if (!networks) GTEST_SKIP() << "needs tests/lab/lab-run --two-networks";
    const lab::LabNetwork& net0 = (*networks)[0];
    const lab::LabNetwork& net1 = (*networks)[1];
    // The addition works on the address as a number, so it raises the last octet: 2 plus 75 gives
    // 77.
    const Ipv4Address held = net0.peerAddress + 75;  // 192.0.2.77
    const Ipv4Address free = net0.peerAddress + 86;  // 192.0.2.88
    ASSERT_EQ(
        std::system((lab::InBoardNetworkCommand(
                         0, {"ip", "addr", "add", AddressToText(held) + "/24", "dev", net0.peer}))
                        .c_str()),
        0);
    const auto peerMac0 = lab::LinkMac(lab::CommandOutput(
        lab::InBoardNetworkCommand(0, {"ip", "-o", "link", "show", "dev", net0.peer})));
    const auto peerMac1 = lab::LinkMac(lab::CommandOutput(
        lab::InBoardNetworkCommand(1, {"ip", "-o", "link", "show", "dev", net1.peer})));
    // Both values are dereferenced in the expected answers, so the test must stop here if either
    // is absent.
    ASSERT_TRUE(peerMac0 && peerMac1);

    SteadyClock clock;
    PosixArpProber prober(clock);
    const ProbeResult result = prober.Probe({{held, net0.interfaceIndex},
                                             {free, net0.interfaceIndex},
                                             {net0.peerAddress, net0.interfaceIndex},
                                             {net1.peerAddress, net1.interfaceIndex}});
    ASSERT_EQ(result.status, ProbeResult::Status::Done) << result.failure;
    std::vector<ProbeAnswer> answers = result.answers;
    // Sorting by address makes the comparison independent of the order in which answers arrive.
    // The expected list relies on the peer of network 1 having a higher address than the held one.
    std::sort(answers.begin(), answers.end(),
              [](const ProbeAnswer& a, const ProbeAnswer& b) { return a.address < b.address; });
    EXPECT_EQ(answers,
              (std::vector<ProbeAnswer>{{net0.peerAddress, net0.interfaceIndex, *peerMac0},
                                        {held, net0.interfaceIndex, *peerMac0},
                                        {net1.peerAddress, net1.interfaceIndex, *peerMac1}}))
        << "every held address once, the free one not at all";

    // The same address probed on the other link: nobody there holds it.
    const ProbeResult elsewhere = prober.Probe({{held, net1.interfaceIndex}});
    // The status is checked first, because an empty answer list means silence only if the probe
    // itself ran to its end.
    ASSERT_EQ(elsewhere.status, ProbeResult::Status::Done) << elsewhere.failure;
    EXPECT_TRUE(elsewhere.answers.empty());
}

}  // namespace
}  // namespace quorvane
