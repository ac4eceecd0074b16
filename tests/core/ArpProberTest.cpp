// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cerrno>

#include "core/network/ArpPacket.h"
#include "core/network/ArpProber.h"
#include "support/FakeArpLink.h"

namespace quorvane {
namespace {

using testing::FakeArpLink;
using testing::FakeClock;

// The ARP packet format and the prober are tested against a fake link and a fake clock, so the
// expected send times and durations are exact. The fixture gives the link two interfaces, 2 and 3,
// with a MAC each. A test sets up replies with Hold or raw packets with Deliver, calls Probe, then
// compares the answers, the packets in link.sent and the elapsed time. Link, clock and prober
// belong to one test but keep their state across the Probe calls within it.
const MacAddress OWN_0{0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
// Differs from OWN_0 in the fifth byte, so a probe sent with the other interface's address is
// noticed.
const MacAddress OWN_1{0x02, 0x00, 0x00, 0x00, 0x01, 0x01};
const MacAddress PLC{0x00, 0x1B, 0x1B, 0x10, 0x20, 0x30};
const MacAddress PRINTER{0x00, 0x1E, 0x0B, 0x44, 0x55, 0x66};

// The parse result is dereferenced unchecked, so the text must be a valid address.
Ipv4Address Ip(const char* text) { return *ParseIpv4(text); }

std::vector<std::uint8_t> Bytes(const ArpPacket& packet) {
    const auto encoded = EncodeArp(packet);
    return {encoded.begin(), encoded.end()};
}

class ArpProberTest : public ::testing::Test {
protected:
    ArpProberTest() {
        link.ownMacs[2] = OWN_0;
        link.ownMacs[3] = OWN_1;
    }
    // Counts by target address alone, over both interfaces and all Probe calls so far in the test.
    std::size_t SentFor(Ipv4Address address) const {
        return static_cast<std::size_t>(
            std::count_if(link.sent.begin(), link.sent.end(),
                          [address](const auto& s) { return s.packet.targetAddress == address; }));
    }

    // The order of these members matters: the link is built from the clock, and the prober from
    // link, clock and timing, and members are initialized in the order of declaration.
    FakeClock clock;
    FakeArpLink link{clock};
    // Three tries 200 apart, then a wait of 400 after the last: probes leave at 0, 200 and 400,
    // and an address that stays silent is given up at 800.
    ProbeTiming timing{3, Duration{200}, Duration{400}};
    ArpProber prober{link, clock, timing};
};

TEST(ArpPacket, TheProbeIsAnRfc5227RequestFromNoAddressAndRoundTrips) {
    const auto bytes = EncodeArp(ArpProbe(Ip("10.20.0.7"), OWN_0));
    // The full 28 bytes in network order are spelled out, so an error that encoder and decoder
    // share cannot hide behind the round trip below.
    const std::vector<std::uint8_t> expected = {
        0x00, 0x01, 0x08, 0x00, 6,    4,    0x00, 0x01,  // Ethernet, IPv4, request
        0x02, 0x00, 0x00, 0x00, 0x00, 0x01,              // sender: this computer's MAC
        0,    0,    0,    0,                             // sender address 0.0.0.0
        0,    0,    0,    0,    0,    0,                 // target MAC unknown
        10,   20,   0,    7};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected);
    const auto back = DecodeArp(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->operation, ArpPacket::REQUEST);
    EXPECT_EQ(back->senderMac, OWN_0);
    EXPECT_EQ(back->senderAddress, 0u);
    EXPECT_EQ(back->targetAddress, Ip("10.20.0.7"));

    std::vector<std::uint8_t> padded(bytes.begin(), bytes.end());
    // 46 bytes is the smallest Ethernet payload, so a received 28-byte packet carries 18 bytes of
    // padding. The decoder must accept the longer input yet refuse 27 bytes.
    padded.resize(46, 0);  // an Ethernet frame's padding
    EXPECT_TRUE(DecodeArp(padded));
    EXPECT_FALSE(DecodeArp(std::span(bytes.data(), bytes.size() - 1)));
    std::vector<std::uint8_t> other = padded;
    other[3] = 0xDD;  // IPv6
    EXPECT_FALSE(DecodeArp(other));
}

TEST_F(ArpProberTest, AnsweredAddressesNameTheirMacAndFreeOnesGetEveryTryWithinTheBound) {
    // A delay of 30 falls before the second try at 200, so one probe is sent. The 350 below falls
    // between the tries at 200 and 400, so that address gets two.
    link.Hold(2, Ip("10.20.0.101"), {PLC, Duration{30}});
    link.Hold(3, Ip("10.30.0.5"), {PRINTER, Duration{350}});  // after the second try
    const ProbeResult result = prober.Probe({{Ip("10.20.0.100"), 2},
                                             {Ip("10.20.0.101"), 2},
                                             {Ip("10.30.0.5"), 3},
                                             {Ip("10.20.0.101"), 2}});  // asked twice: once
    ASSERT_EQ(result.status, ProbeResult::Status::Done);
    // The comparison includes the order of the answers, and the repeated request must not produce
    // a second entry.
    EXPECT_EQ(result.answers, (std::vector<ProbeAnswer>{{Ip("10.20.0.101"), 2, PLC},
                                                        {Ip("10.30.0.5"), 3, PRINTER}}));
    EXPECT_EQ(SentFor(Ip("10.20.0.100")), 3u);
    EXPECT_EQ(SentFor(Ip("10.20.0.101")), 1u) << "no more probes once answered";
    EXPECT_EQ(SentFor(Ip("10.30.0.5")), 2u);
    for (const auto& s : link.sent) {
        EXPECT_EQ(s.packet.senderAddress, 0u);
        EXPECT_EQ(s.packet.senderMac, s.interfaceIndex == 2 ? OWN_0 : OWN_1);
    }
    EXPECT_EQ(clock.Elapsed(), Duration{800});
    EXPECT_FALSE(link.open);
}

TEST_F(ArpProberTest, TwoHundredAddressesAreProbedAtOnceInTheTimeOfOne) {
    std::vector<ProbeRequest> requests;
    for (Ipv4Address a = Ip("10.20.0.100"); a < Ip("10.20.0.100") + 200; ++a) {
        requests.push_back({a, 2});
    }
    link.Hold(2, Ip("10.20.0.250"), {PLC, Duration{5}});
    const ProbeResult result = prober.Probe(requests);
    EXPECT_EQ(result.answers, (std::vector<ProbeAnswer>{{Ip("10.20.0.250"), 2, PLC}}));
    EXPECT_EQ(clock.Elapsed(), Duration{800});
    // All 200 are asked in the first round. The answer at 5 takes one address out of the two later
    // rounds, which leaves 199 in each.
    ASSERT_EQ(link.sent.size(), 200u + 199u + 199u);
    for (std::size_t i = 0; i < 200; ++i) EXPECT_EQ(link.sent[i].at, Duration{0});
    for (std::size_t i = 200; i < 399; ++i) EXPECT_EQ(link.sent[i].at, Duration{200});
}

// The first five packets each miss one condition for an answer: a foreign MAC, a sender address
// equal to the wanted one, the right link or a full length. The run that sees only those must stay
// empty.
TEST_F(ArpProberTest, OnlyAPacketFromTheAddressOnItsLinkByAnotherMacIsAnAnswer) {
    const Ipv4Address wanted = Ip("10.20.0.100");
    ArpPacket looped = ArpProbe(wanted, OWN_0);
    looped.senderAddress = wanted;                     // this computer's own MAC
    ArpPacket otherProbe = ArpProbe(wanted, PRINTER);  // a host probing too, from 0.0.0.0
    ArpPacket otherAddress;
    otherAddress.operation = ArpPacket::REPLY;
    otherAddress.senderMac = PLC;
    otherAddress.senderAddress = Ip("10.20.0.99");
    ArpPacket announcement;  // a gratuitous request from the holder: an answer as good as a reply
    announcement.senderMac = PLC;
    announcement.senderAddress = wanted;
    announcement.targetAddress = wanted;
    link.Deliver(2, Bytes(looped));
    link.Deliver(2, Bytes(otherProbe));
    link.Deliver(2, Bytes(otherAddress));
    link.Deliver(3, Bytes(announcement));  // on the wrong link
    link.Deliver(2, {0x00, 0x01, 0x08});   // too short
    EXPECT_TRUE(prober.Probe({{wanted, 2}}).answers.empty());

    // The same bytes that were ignored on interface 3 count on interface 2, which shows that the
    // link alone made the difference.
    link.Deliver(2, Bytes(announcement));
    EXPECT_EQ(prober.Probe({{wanted, 2}}).answers, (std::vector<ProbeAnswer>{{wanted, 2, PLC}}));
}

TEST_F(ArpProberTest, ASocketThatCannotOpenOrSendEndsTheProbeWithItsReason) {
    // An empty request list succeeds without sending. This runs before the loop sets any error on
    // the link.
    EXPECT_EQ(prober.Probe({}).status, ProbeResult::Status::Done);
    EXPECT_TRUE(link.sent.empty());

    struct Case {
        // A zero in either error field means that this step succeeds. The failure text is only the
        // expected beginning of the message.
        int openError;
        int sendError;
        unsigned interfaceIndex;
        ProbeResult::Status status;
        const char* failure;
    };
    // Both permission errors map to NotPermitted, apart from other socket errors. Interface 9 has
    // no entry in ownMacs, so its row fails without an injected error.
    const Case cases[] = {
        {EPERM, 0, 2, ProbeResult::Status::NotPermitted, ""},
        {EACCES, 0, 2, ProbeResult::Status::NotPermitted, ""},
        {EAFNOSUPPORT, 0, 2, ProbeResult::Status::Failed, "socket(AF_PACKET): "},
        {0, ENETDOWN, 2, ProbeResult::Status::Failed, "sendto(10.20.0.1): "},
        {0, 0, 9, ProbeResult::Status::Failed, "the hardware address of interface 9"},
    };
    for (const Case& c : cases) {
        // Both fields are set on each pass, so an error from the previous row cannot leak into
        // this one.
        link.openError = c.openError;
        link.sendError = c.sendError;
        const ProbeResult result = prober.Probe({{Ip("10.20.0.1"), c.interfaceIndex}});
        EXPECT_EQ(result.status, c.status) << c.failure;
        // Searching backwards from position 0 tests for a prefix, which leaves the system's error
        // wording free. The empty text of the NotPermitted rows matches any message.
        EXPECT_EQ(result.failure.rfind(c.failure, 0), 0u) << result.failure;
        EXPECT_TRUE(link.sent.empty());
        EXPECT_FALSE(link.open);
        // The clock and link.sent are not reset between rows, so these checks also cover the rows
        // already run.
        EXPECT_EQ(clock.Elapsed(), Duration{0}) << "no wait when nothing could be sent";
    }
}

}  // namespace
}  // namespace quorvane
