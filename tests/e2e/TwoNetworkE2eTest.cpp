// SPDX-License-Identifier: MIT
// The lab with two networks (lab-run --two-networks), proven through the project's transport: a
// simulator in each board network, a capture on each of the computer's links. A request reaches
// the board network it was sent into and no other, and the reply comes back through that
// network's interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include "E2eSupport.h"
#include "core/network/PosixUdpTransport.h"
#include "core/wire/BoardRecord.h"
#include "lab/LabNetworks.h"
#include "lab/PacketCapture.h"

namespace quorvane::e2e {
namespace {

using lab::PacketCapture;
using namespace std::chrono_literals;

// Only a broken lab waits this long for a reply.
constexpr auto REPLY_LIMIT = 5000ms;

const char* const MAC_OF_NETWORK[] = {"02-00-00-00-0A-01", "02-00-00-00-0B-01"};

std::string BoardsFile(int n) {
    const char* const address[] = {"192.0.2.50", "203.0.113.50"};
    return std::string(R"({"devices": [{"mac": ")") + MAC_OF_NETWORK[n] +
           R"(", "serial_number": "NET)" + std::to_string(n) +
           R"(", "device_name": "Board of network )" + std::to_string(n) + R"(", "ip_address": ")" +
           address[n] + R"(", "subnet_mask": "255.255.255.0"}]})";
}

struct Reply {
    BoardRecord record;  // received form
    Ipv4Endpoint sender;
    unsigned interfaceIndex = 0;
};

// One request through the project's transport (viaInterface 0: where the routing table says),
// and the first reply.
std::optional<Reply> Request(PosixUdpTransport& transport, Ipv4Address to, unsigned viaInterface) {
    const PacketBytes request = ToBytes(MakeDiscoveryRequest());
    if (transport.SendTo(request, {to, ENET_UDP_PORT}, viaInterface).result !=
        static_cast<long>(request.size())) {
        return std::nullopt;
    }
    ReceivedDatagram got[1];
    const ReceiveBatch batch = transport.ReceiveMany(got, REPLY_LIMIT);
    if (batch.kind != ReceiveBatch::Kind::Datagrams || batch.count != 1 ||
        got[0].length != static_cast<long>(ENET_PACKET_SIZE)) {
        return std::nullopt;
    }
    return Reply{*DecodeReply(got[0].bytes).packet, got[0].sender, got[0].interfaceIndex};
}

class TwoNetworks : public ::testing::Test {
protected:
    void SetUp() override {
        const auto found = lab::TwoNetworkLab();
        if (!found) GTEST_SKIP() << "runs in the lab with two networks (lab-run --two-networks)";
        networks = *found;
        for (int n = 0; n < 2; ++n) {
            ASSERT_NE(networks[n].interfaceIndex, 0u) << networks[n].interface;
            captures.push_back(std::make_unique<PacketCapture>(networks[n].interface));
            files.push_back(std::make_unique<TempFile>(BoardsFile(n)));
            std::vector<std::string> args = {"--boards", files.back()->Path()};
            // A board on a foreign subnet can answer only by broadcast.
            if (n == 1) args.insert(args.end(), {"--reply", "broadcast"});
            simulators.push_back(std::make_unique<Simulator>(args, ChildProcess::Options{}, n));
        }
    }

    std::string MacOf(const Reply& reply) const { return FormatMac(6, reply.record.mac); }

    std::vector<lab::LabNetwork> networks;
    std::vector<std::unique_ptr<PacketCapture>> captures;
    std::vector<std::unique_ptr<TempFile>> files;
    std::vector<std::unique_ptr<Simulator>> simulators;
};

TEST_F(TwoNetworks, UnicastToABoardTravelsItsNetworkOnlyAndComesBackThroughItsInterface) {
    PosixUdpTransport transport;
    ASSERT_FALSE(transport.Open().has_value());
    const std::optional<Reply> reply = Request(transport, networks[0].peerAddress, 0);
    ASSERT_TRUE(reply.has_value()) << simulators[0]->Log();
    EXPECT_EQ(MacOf(*reply), MAC_OF_NETWORK[0]);
    EXPECT_EQ(reply->sender.address, networks[0].peerAddress);
    EXPECT_EQ(reply->interfaceIndex, networks[0].interfaceIndex) << "the transport names lan0";

    const auto seen = captures[0]->SeenOnPort();
    ASSERT_EQ(seen.size(), 2u) << "the request out and the reply in";
    EXPECT_TRUE(seen[0].outgoing);
    EXPECT_EQ(seen[0].from, (Ipv4Endpoint{networks[0].address, transport.LocalPort()}));
    EXPECT_EQ(seen[0].to, (Ipv4Endpoint{networks[0].peerAddress, ENET_UDP_PORT}));
    const PacketBytes request = ToBytes(MakeDiscoveryRequest());
    EXPECT_TRUE(
        std::equal(seen[0].payload.begin(), seen[0].payload.end(), request.begin(), request.end()));
    EXPECT_FALSE(seen[1].outgoing);
    EXPECT_EQ(seen[1].to, seen[0].from);
    EXPECT_TRUE(captures[1]->SeenOnPort().empty()) << "nothing went out on the other network";
}

// The foreign board of network 1 is reached only so, and answers by broadcast.
TEST_F(TwoNetworks, ABroadcastThroughAnInterfaceReachesThatBoardNetworkOnlyAndComesBackThere) {
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE("through " + networks[n].interface);
        const std::size_t before[] = {captures[0]->SeenOnPort().size(),
                                      captures[1]->SeenOnPort().size()};
        PosixUdpTransport transport;
        ASSERT_FALSE(transport.Open().has_value());
        const std::optional<Reply> reply =
            Request(transport, IPV4_LIMITED_BROADCAST, networks[n].interfaceIndex);
        ASSERT_TRUE(reply.has_value()) << simulators[n]->Log();
        EXPECT_EQ(MacOf(*reply), MAC_OF_NETWORK[n]);
        EXPECT_EQ(reply->sender.address, networks[n].peerAddress);
        EXPECT_EQ(reply->interfaceIndex, networks[n].interfaceIndex);

        const auto seen = captures[n]->SeenOnPort();
        ASSERT_EQ(seen.size(), before[n] + 2);
        EXPECT_TRUE(seen[before[n]].outgoing);
        EXPECT_EQ(seen[before[n]].to, (Ipv4Endpoint{IPV4_LIMITED_BROADCAST, ENET_UDP_PORT}));
        EXPECT_FALSE(seen[before[n] + 1].outgoing);
        if (n == 1) {
            EXPECT_EQ(seen[before[n] + 1].to,
                      (Ipv4Endpoint{IPV4_LIMITED_BROADCAST, transport.LocalPort()}))
                << "the foreign board answers by broadcast";
        }
        EXPECT_EQ(captures[1 - n]->SeenOnPort().size(), before[1 - n])
            << "the other network saw nothing";
    }
}

TEST_F(TwoNetworks, ABroadcastLeftToTheRoutingTableLeavesByTheDefaultRouteOnly) {
    PosixUdpTransport transport;
    ASSERT_FALSE(transport.Open().has_value());
    const std::optional<Reply> reply = Request(transport, IPV4_LIMITED_BROADCAST, 0);
    ASSERT_TRUE(reply.has_value()) << simulators[0]->Log();
    EXPECT_EQ(MacOf(*reply), MAC_OF_NETWORK[0]);
    EXPECT_EQ(reply->interfaceIndex, networks[0].interfaceIndex);
    ASSERT_FALSE(captures[0]->SeenOnPort().empty());
    EXPECT_TRUE(captures[0]->SeenOnPort().front().outgoing);
    EXPECT_TRUE(captures[1]->SeenOnPort().empty())
        << "without a chosen interface the cable's boards are never asked";
}

// quorvane-cli exactly as a technician runs it: no interface named, no target given.
ProgramResult RunCliAsIs(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {QUORVANE_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess cli(argv, {});
    ProgramResult run;
    run.exitCode = cli.Wait(PROGRAM_LIMIT).value_or(-1);
    run.out = cli.Stdout();
    run.err = cli.Stderr();
    return run;
}

// The computer with a Wi-Fi and a plant cable: a default scan asks both networks and lists each
// board once, with the interface it was heard on.
TEST_F(TwoNetworks, ADefaultScanListsTheBoardsOfBothNetworksEachOnceWithItsInterface) {
    const ProgramResult run = RunCliAsIs({"scan", "--format", "json", "--timeout", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.err << simulators[0]->Log() << simulators[1]->Log();
    const nlohmann::json devices = nlohmann::json::parse(run.out).at("devices");
    ASSERT_EQ(devices.size(), 2u) << run.out;
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(networks[n].interface);
        const auto board = std::find_if(devices.begin(), devices.end(), [&](const auto& d) {
            return d.at("mac") == MAC_OF_NETWORK[n];
        });
        ASSERT_NE(board, devices.end()) << run.out;
        EXPECT_EQ(board->at("interfaces"), nlohmann::json::array({networks[n].interface}));
        // One request left through each interface, none through the other's network.
        std::size_t requests = 0;
        for (const auto& d : captures[n]->SeenOnPort()) {
            if (d.outgoing && d.to == Ipv4Endpoint{IPV4_LIMITED_BROADCAST, ENET_UDP_PORT})
                ++requests;
        }
        EXPECT_EQ(requests, 1u);
    }
    // The foreign board is reachable for configuration, not by TCP: the hint says so.
    const auto foreign = std::find_if(devices.begin(), devices.end(), [](const auto& d) {
        return d.at("mac") == MAC_OF_NETWORK[1];
    });
    ASSERT_FALSE(foreign->at("warnings").empty()) << run.out;
}

// configure finds the board on the cable and sends its command through the cable only, then
// sees the new settings there.
TEST_F(TwoNetworks, ConfigureReachesTheBoardOnTheSecondNetworkThroughItOnly) {
    const ProgramResult run =
        RunCliAsIs({"configure", MAC_OF_NETWORK[1], "--name", "Plant cable", "--timeout", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err << simulators[1]->Log();
    const auto commands = [](const std::vector<PacketCapture::Datagram>& seen) {
        std::size_t count = 0;
        for (const auto& d : seen) {
            if (d.outgoing && d.payload.size() == ENET_PACKET_SIZE &&
                d.payload[6] == ENET_OP_CONFIGURE)
                ++count;
        }
        return count;
    };
    EXPECT_EQ(commands(captures[1]->SeenOnPort()), 1u);
    EXPECT_EQ(commands(captures[0]->SeenOnPort()), 0u) << "the command went out on the Wi-Fi too";

    const ProgramResult after =
        RunCliAsIs({"info", MAC_OF_NETWORK[1], "--format", "json", "--timeout", "2"});
    ASSERT_EQ(after.exitCode, 0) << after.err;
    EXPECT_NE(after.out.find("Plant cable"), std::string::npos) << after.out;
}

}  // namespace
}  // namespace quorvane::e2e
