// SPDX-License-Identifier: MIT
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <tuple>

#include "CliOnFakeNetwork.h"
#include "core/wire/ConfigurationCommand.h"
#include "support/Board.h"
#include "support/Bytes.h"

using namespace quorvane;
using namespace quorvane::testing;

namespace {

const char* const kMac = "00:0a:1b:2c:3d:4e";  // board 0x4E, given in the other notation

// What a board that obeys does with a configuration command: takes the settings it carries.
void Obey(const std::vector<std::uint8_t>& sent, BoardRecord& board) {
    ASSERT_EQ(sent.size(), ENET_PACKET_SIZE);
    BoardRecord command;
    std::memcpy(&command, sent.data(), ENET_PACKET_SIZE);
    ASSERT_EQ(ValueOf(command.operation), ENET_OP_CONFIGURE);
    ASSERT_EQ(std::memcmp(command.mac, board.mac, 6), 0);
    board.ipAddress = command.ipAddress;
    board.subnetMask = command.subnetMask;
    board.gateway = command.gateway;
    board.dhcp = command.dhcp;
    std::memcpy(board.deviceName, command.deviceName, ENET_NAME_LEN);
    board.tcpPort = command.tcpPort;
    board.baudCode = command.baudCode;
}

// Two boards; the one configured is 0x4E, on static addresses.
struct ConfigureRun : CliOnFakeNetwork {
    ConfigureRun() {
        replies = {
            Board{.mac = MacEndingIn(0x4D), .serialNumber = "SN0", .deviceName = "Other"}.Wire(),
            Board{.serialNumber = "SN1", .dhcp = 0, .deviceName = "Line 1"}.Wire()};
    }
};

struct BadValue {
    const char* name;
    std::vector<std::string> args;
    const char* mentions;
};
void PrintTo(const BadValue& c, std::ostream* os) { *os << c.name; }

class ConfigureRefuses : public ::testing::TestWithParam<BadValue> {};

TEST_P(ConfigureRefuses, BeforeScanningWithStatus2) {
    ConfigureRun run;
    std::vector<std::string> args = {"configure"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    EXPECT_EQ(run(args), 2);
    EXPECT_NE(run.err.str().find(GetParam().mentions), std::string::npos) << run.err.str();
    EXPECT_TRUE(run.made.empty()) << "nothing may be sent";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConfigureRefuses,
    ::testing::Values(
        BadValue{"PortAbove65535", {kMac, "--port", "70000"}, "--port"},
        BadValue{"NegativePort", {kMac, "--port", "-1"}, "--port"},
        BadValue{"PortNotAnInteger", {kMac, "--port", "12a"}, "--port"},
        BadValue{"Name27Characters", {kMac, "--name", std::string(27, 'x')}, "at most 26"},
        BadValue{"NameWithTab", {kMac, "--name", "a\tb"}, "not printable"},
        BadValue{"NameOutsideLatin1", {kMac, "--name", "Euro \xE2\x82\xAC"}, "ISO-8859-1"},
        BadValue{"ShorthandIp", {kMac, "--ip", "10.0.1"}, "--ip"},
        BadValue{"BadGateway", {kMac, "--gateway", "1.2.3.4.5"}, "--gateway"},
        BadValue{"BadMask", {kMac, "--mask", "255.255.255.256"}, "--mask"},
        BadValue{"DhcpYes", {kMac, "--dhcp", "yes"}, "--dhcp"},
        BadValue{"UnknownBaud", {kMac, "--baud", "9601"}, "--baud"},
        BadValue{"NameNotUtf8", {kMac, "--name", "Caf\xE9"}, "is not UTF-8 text"},
        BadValue{"BadMac", {"00-0A-1B-2C-3D", "--port", "1"}, "MAC"},
        BadValue{"NothingToChange", {kMac}, "at least one setting"}),
    [](const auto& info) { return info.param.name; });

TEST(CliConfigure, ChangesTheBoardAndConfirmsWithARescan) {
    ConfigureRun run;
    run.beforeMake = [](std::size_t n, CliOnFakeNetwork& r) {
        if (n == 2) Obey(r.made[1]->sent.at(0), r.replies[1]);  // the board applied the command
    };
    ASSERT_EQ(run({"configure", kMac, "--port", "4001", "--baud", "57600", "--name", "Caf\xC3\xA9",
                   "--broadcast", "192.168.1.255"}),
              0)
        << run.err.str();
    ASSERT_EQ(run.made.size(), 3u) << "scan, send, rescan";
    EXPECT_EQ(run.made[1]->sentTo.at(0), (Ipv4Endpoint{0xC0A801FF, ENET_UDP_PORT}))
        << "the command goes where the scan went";
    EXPECT_EQ(run.clock.Elapsed(), Duration{5000 + 11})
        << "the first rescan shows the change, and ends at the board's reply";

    const std::vector<std::uint8_t>& command = run.made[1]->sent.at(0);
    EXPECT_EQ(command[6], ENET_OP_CONFIGURE);
    EXPECT_EQ(Slice(command, 83, 86), (std::vector<std::uint8_t>{0x0F, 0xA1, 0x00, 0x06}));
    EXPECT_EQ(SliceText(command, 57, 61), std::string("Caf\xE9\0", 5))
        << "the name goes out as ISO-8859-1";
    EXPECT_EQ(Slice(command, 24, 27), (std::vector<std::uint8_t>{192, 168, 0, 10}))
        << "unchanged settings are kept";

    const std::string out = run.out.str();
    EXPECT_NE(out.find("TCP port: 10001 -> 4001"), std::string::npos) << out;
    EXPECT_NE(out.find("Baud rate: 9600 -> 57600"), std::string::npos) << out;
    EXPECT_NE(out.find("Device name: \"Line 1\" -> \"Caf\xC3\xA9\""), std::string::npos) << out;
    EXPECT_EQ(out.find("IP address"), std::string::npos) << "only what changed is listed";
}

TEST(CliConfigure, ABoardThatIgnoresTheCommandIsStatus4WithTheDifference) {
    ConfigureRun run;
    EXPECT_EQ(run({"configure", kMac, "--port", "4001"}), 4);
    EXPECT_NE(run.err.str().find("TCP port: sent 4001, board reports 10001"), std::string::npos)
        << run.err.str();
}

TEST(CliConfigure, ABoardThatIgnoresEverySettingIsShownEachDifferenceAddressesLast) {
    ConfigureRun run;
    EXPECT_EQ(run({"configure", kMac, "--ip", "10.9.9.9", "--mask", "255.0.0.0", "--gateway",
                   "10.0.0.1", "--dhcp", "on", "--name", "X", "--port", "1", "--baud", "1200"}),
              4);
    EXPECT_EQ(run.err.str(),
              "Not confirmed: the board 00-0A-1B-2C-3D-4E reports other settings than were sent:\n"
              "  DHCP: sent on, board reports off\n"
              "  Device name: sent \"X\", board reports \"Line 1\"\n"
              "  TCP port: sent 1, board reports 10001\n"
              "  Baud rate: sent 1200, board reports 9600\n"
              "  IP address: sent 10.9.9.9, board reports 192.168.0.10\n"
              "  Subnet mask: sent 255.0.0.0, board reports 255.255.255.0\n"
              "  Gateway: sent 10.0.0.1, board reports 192.168.0.1\n"
              "With DHCP on, the board reports the address its DHCP server gave it, so a static "
              "address it keeps cannot be confirmed.\n");
}

TEST(CliConfigure, WithDhcpOnTheReportedAddressIsNotHeldAgainstTheBoard) {
    ConfigureRun run;
    run.beforeMake = [](std::size_t n, CliOnFakeNetwork& r) {
        if (n != 2) return;
        Obey(r.made[1]->sent.at(0), r.replies[1]);
        r.replies[1].ipAddress = htonl(0x0A000063);  // the address the DHCP server handed out
    };
    EXPECT_EQ(run({"configure", kMac, "--dhcp", "on"}), 0) << run.err.str();
    EXPECT_EQ(run.made[1]->sent.at(0)[36], 1);
}

// Regression: with DHCP on, addresses were not compared at all, so a board that ignored a new
// static address was reported as configured.
TEST(CliConfigure, WithDhcpOnAnAddressTheUserAskedForMustStillShow) {
    ConfigureRun run;
    run.replies[1].dhcp = 1;  // the board runs on DHCP and ignores the command
    EXPECT_EQ(run({"configure", kMac, "--ip", "10.9.9.9"}), 4);
    EXPECT_NE(run.err.str().find("IP address: sent 10.9.9.9, board reports 192.168.0.10"),
              std::string::npos)
        << run.err.str();
    EXPECT_NE(run.err.str().find("cannot be confirmed"), std::string::npos);
}

TEST(CliConfigure, RefusesABoardOfAnotherTypeWithStatus3AndSendsNothing) {
    ConfigureRun run;
    run.replies[1] = Board{.serialNumber = "SN1", .deviceType = 7, .deviceName = "Press"}.Wire();
    EXPECT_EQ(run({"configure", kMac, "--port", "1"}), 3);
    EXPECT_EQ(run.err.str(),
              "The device you are trying to configure is of type Unknown.\n"
              "Only devices of type ZAQENET may be configured.\n");
    EXPECT_EQ(run.made.size(), 1u) << "only the scan";
}

TEST(CliConfigure, ABoardThatDoesNotAnswerIsStatus1) {
    ConfigureRun run;
    EXPECT_EQ(run({"configure", "00-0A-1B-2C-3D-99", "--port", "1"}), 1);
    EXPECT_NE(run.err.str().find("No board with MAC 00-0A-1B-2C-3D-99 answered"),
              std::string::npos);
}

TEST(CliConfigure, NoVerifySendsAndDoesNotRescan) {
    ConfigureRun run;
    EXPECT_EQ(run({"configure", kMac, "--port", "4001", "--no-verify"}), 0);
    EXPECT_EQ(run.made.size(), 2u);
    EXPECT_NE(run.out.str().find("not verified"), std::string::npos);
}

// "--name=" with nothing after it is the empty name. The parser took the next argument for the
// name instead: --no-verify went out as the board's name and the command was checked after all.
TEST(CliConfigure, AnEmptyNameAfterTheEqualsSignLeavesTheNextArgumentItsOwnMeaning) {
    ConfigureRun run;
    EXPECT_EQ(run({"configure", kMac, "--name=", "--no-verify"}), 0) << run.err.str();
    ASSERT_EQ(run.made.size(), 2u) << "--no-verify holds: no rescan";
    EXPECT_EQ(SliceText(run.made[1]->sent.at(0), 57, 57 + ENET_NAME_LEN - 1),
              std::string(ENET_NAME_LEN, '\0'))
        << "the name sent is empty";
}

// The command goes to each address the scan went to, once: an address given twice once sent it
// twice to the same place.
TEST(CliConfigure, TheCommandGoesOnceToEachAddressGiven) {
    struct Row {
        const char* name;
        std::vector<std::string> addresses;
        std::vector<Ipv4Address> commandsTo;
    };
    const Row rows[] = {
        {"OneAddressTwice", {"192.168.1.255", "192.168.1.255"}, {0xC0A801FF}},
        {"TwoAddresses", {"192.168.1.255", "10.0.0.255"}, {0xC0A801FF, 0x0A0000FF}},
    };
    for (const Row& row : rows) {
        for (const bool readable : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (readable ? "" : ", interfaces unreadable"));
            ConfigureRun run;
            run.interfacesReadable = readable;
            std::vector<std::string> args = {"configure", kMac, "--port", "4001", "--no-verify"};
            for (const std::string& a : row.addresses) args.insert(args.end(), {"--broadcast", a});
            ASSERT_EQ(run(args), 0) << run.err.str();
            ASSERT_EQ(run.made.size(), 2u) << "scan, send";
            std::vector<Ipv4Address> to;
            for (const Ipv4Endpoint& e : run.made[1]->sentTo) to.push_back(e.address);
            EXPECT_EQ(to, row.commandsTo);
            EXPECT_EQ(run.made[0]->sent.size(), row.commandsTo.size()) << "a request each";
        }
    }
}

TEST(CliConfigure, AFailedSendStillRescansAndIsNotConfirmed) {
    ConfigureRun run;
    run.afterMake = [](std::size_t n, FakeTransport& t) {
        if (n == 1) t.sendError = ENETUNREACH;
    };
    EXPECT_EQ(run({"configure", kMac, "--port", "4001"}), 4);
    EXPECT_GT(run.made.size(), 2u) << "the rescan still runs";
    EXPECT_NE(run.err.str().find("sendto(-1) error = Network is unreachable"), std::string::npos)
        << run.err.str();
}

TEST(CliConfigure, ASocketThatCannotBeSetUpForTheCommandIsStatus2) {
    ConfigureRun run;
    run.afterMake = [](std::size_t n, FakeTransport& t) {
        if (n == 1) t.openFailure = SetupFailure{SetupFailure::Step::Broadcast, EACCES};
    };
    EXPECT_EQ(run({"configure", kMac, "--port", "4001"}), 2);
    EXPECT_EQ(run.made.size(), 2u) << "no rescan after a set-up failure";
    EXPECT_NE(run.err.str().find("setsockopt() error = 'Permission denied'?"), std::string::npos);
}

// How long the scan that finds the board listens, and what it sees. The boards answer at 10 ms
// (another MAC) and 11 ms (the board); a clone, another board answering with the board's MAC, at
// the time given. A board that obeys shows its new port on the first rescan, which ends at its
// reply (11 ms).
struct FindCase {
    const char* name;
    std::vector<std::string> options;
    std::optional<Duration> cloneAt;
    int status;
    Duration elapsed;  // from the first request to the end
};
void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class ConfigureFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(ConfigureFind, EndsWhenItsRulesSayAndSeesWhatAnsweredBefore) {
    const FindCase& c = GetParam();
    ConfigureRun run;
    run.afterMake = [&c, &run](std::size_t n, FakeTransport& t) {
        if (n == 0 && c.cloneAt) {
            BoardRecord clone = run.replies[1];
            std::memcpy(clone.deviceName, "Clone", 6);
            t.AddReply(*c.cloneAt, clone, {IPV4_LOOPBACK, ENET_UDP_PORT}, 2);
        }
    };
    run.beforeMake = [](std::size_t n, CliOnFakeNetwork& r) {
        if (n == 2) Obey(r.made[1]->sent.at(0), r.replies[1]);
    };
    std::vector<std::string> args = {"configure", kMac, "--port", "4001"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    EXPECT_EQ(run(args), c.status) << run.err.str();
    EXPECT_EQ(run.clock.Elapsed(), c.elapsed);
    if (c.status == 5) {
        EXPECT_EQ(run.made.size(), 1u) << "nothing sent to two boards";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConfigureFind,
    ::testing::Values(
        // The default listens the whole time-out, so that a clone answering late is seen.
        FindCase{"DefaultListensTheTimeOut", {}, std::nullopt, 0, Duration{5000 + 11}},
        FindCase{"DefaultSeesALateClone", {}, Duration{4000}, 5, Duration{5000}},
        // --quiet runs from the board's reply.
        FindCase{"QuietEndsItThatLongAfterTheBoard",
                 {"--quiet", "0.3"},
                 std::nullopt,
                 0,
                 Duration{11 + 300 + 11}},
        FindCase{
            "QuietSeesACloneInsideIt", {"--quiet", "0.3"}, Duration{200}, 5, Duration{11 + 300}},
        // Regression: --expect 1 ended the scan at the first reply of any board, which here is
        // the other board's, and the board was "not found".
        FindCase{"ExpectOneEndsItAtTheBoardNotAtTheFirstReply",
                 {"--expect", "1"},
                 std::nullopt,
                 0,
                 Duration{11 + 11}},
        FindCase{"TimeOutBoundsQuiet",
                 {"--quiet", "3", "--timeout", "1"},
                 std::nullopt,
                 0,
                 Duration{1000 + 11}}),
    [](const auto& info) { return info.param.name; });

// Regression: 0.0.0.0 and 255.255.255.255 were sent as a board's static address.
TEST(CliConfigure, NoAddressOrTheBroadcastAsAStaticAddressIsRefusedBeforeSending) {
    for (const std::vector<std::string>& settings : {std::vector<std::string>{"--ip", "0.0.0.0"},
                                                     {"--ip", "255.255.255.255"},
                                                     {"--ip", "0.0.0.0", "--dhcp", "off"}}) {
        ConfigureRun run;
        std::vector<std::string> args = {"configure", kMac};
        args.insert(args.end(), settings.begin(), settings.end());
        EXPECT_EQ(run(args), 2) << settings[1];
        EXPECT_EQ(run.made.size(), 1u) << "the search only";
        EXPECT_NE(run.err.str().find("nothing sent"), std::string::npos) << run.err.str();
    }
    ConfigureRun dhcp;
    EXPECT_EQ(dhcp({"configure", kMac, "--ip", "0.0.0.0", "--dhcp", "on", "--no-verify"}), 0)
        << "with DHCP on the static address is not the board's: " << dhcp.err.str();
}

// Regression: a board reporting baud code 12 (outside the table) got code 7 when only its name
// changed, and the output named only the name.
TEST(CliConfigure, ABaudCodeOutsideTheTableIsKeptUnlessARateIsChosen) {
    for (const auto& [option, code, listed] :
         std::vector<std::tuple<std::vector<std::string>, std::uint16_t, const char*>>{
             {{"--name", "Renamed"}, 12, nullptr},
             {{"--baud", "115200"}, 7, "Baud rate: code 12 -> 115200"}}) {
        ConfigureRun run;
        run.replies[1] =
            Board{.serialNumber = "SN1", .deviceName = "Line 1", .baudCode = 12}.Wire();
        run.beforeMake = [](std::size_t n, CliOnFakeNetwork& r) {
            if (n == 2) Obey(r.made[1]->sent.at(0), r.replies[1]);
        };
        std::vector<std::string> args = {"configure", kMac};
        args.insert(args.end(), option.begin(), option.end());
        ASSERT_EQ(run(args), 0) << run.err.str();
        const std::vector<std::uint8_t>& command = run.made[1]->sent.at(0);
        EXPECT_EQ(command[85] << 8 | command[86], code) << option[0];
        EXPECT_EQ(run.out.str().find("Baud rate") != std::string::npos, listed != nullptr)
            << run.out.str();
        if (listed) {
            EXPECT_NE(run.out.str().find(listed), std::string::npos) << run.out.str();
        }
    }
}

// Regression: each rescan listened 250 ms whatever the time-out, so a board that answers in
// 400 ms was "did not answer the rescan" (status 4) though it had taken the command.
TEST(CliConfigure, ABoardSlowToAnswerIsHeardByTheRescan) {
    ConfigureRun run;
    BoardRecord obeyed{};
    run.beforeMake = [&obeyed](std::size_t n, CliOnFakeNetwork& r) {
        if (n != 2) return;
        Obey(r.made[1]->sent.at(0), r.replies[1]);
        obeyed = r.replies[1];
        r.replies.clear();
    };
    run.afterMake = [&obeyed](std::size_t n, FakeTransport& t) {
        if (n >= 2) t.AddReply(Duration{400}, obeyed, {IPV4_LOOPBACK, ENET_UDP_PORT}, 2);
    };
    EXPECT_EQ(run({"configure", kMac, "--port", "4001"}), 0) << run.err.str();
    EXPECT_EQ(run.clock.Elapsed(), Duration{5000 + 400});
    EXPECT_EQ(run.made.size(), 3u) << "one rescan heard it";
}

// Once the command has left, every ending says so and is status 6 (a signal: CliNetworkTest).
struct AfterSend {
    const char* name;
    std::function<void(std::size_t n, FakeTransport& t, CliOnFakeNetwork& run)> fault;
    int status;
    const char* says;
};
void PrintTo(const AfterSend& c, std::ostream* os) { *os << c.name; }

class ConfigureAfterSend : public ::testing::TestWithParam<AfterSend> {};

TEST_P(ConfigureAfterSend, SaysTheCommandWasSentAndExits6) {
    ConfigureRun run;
    run.afterMake = [&run](std::size_t n, FakeTransport& t) { GetParam().fault(n, t, run); };
    EXPECT_EQ(run({"configure", kMac, "--port", "4001"}), GetParam().status) << run.err.str();
    EXPECT_NE(run.err.str().find(GetParam().says), std::string::npos) << run.err.str();
    EXPECT_EQ(run.made.at(1)->sent.size(), 1u) << "the command left";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConfigureAfterSend,
    ::testing::Values(
        // A rescan whose socket cannot be set up: a descriptor limit, say.
        AfterSend{"RescanSocketFails",
                  [](std::size_t n, FakeTransport& t, CliOnFakeNetwork&) {
                      if (n == 2) t.openFailure = SetupFailure{SetupFailure::Step::Socket, EMFILE};
                  },
                  6,
                  "quorvane-cli: configure: the rescan failed; the configuration command was "
                  "already sent to 00-0A-1B-2C-3D-4E"},
        // A rescan whose request cannot leave (an output rule, a link that went down).
        AfterSend{"RescanRequestCannotLeave",
                  [](std::size_t n, FakeTransport& t, CliOnFakeNetwork&) {
                      if (n == 2) t.sendError = ENETUNREACH;
                  },
                  6, "the rescan failed; the configuration command was already sent"}),
    [](const auto& info) { return info.param.name; });

// A command that could not leave, then a stop: nothing was sent, and the ending says so.
TEST(CliConfigure, AStopAfterACommandThatNeverLeftIsNothingSent) {
    ConfigureRun run;
    run.afterMake = [&run](std::size_t n, FakeTransport& t) {
        if (n == 1) t.sendError = ENETUNREACH;
        if (n == 2 && run.stopSignal) run.stopSignal();
    };
    EXPECT_EQ(run({"configure", kMac, "--port", "4001"}), 130) << run.err.str();
    EXPECT_NE(run.err.str().find("Interrupted: the configuration command could not leave for "
                                 "00-0A-1B-2C-3D-4E; nothing was sent"),
              std::string::npos)
        << run.err.str();
}

TEST(CliConfigure, SignalsThatCannotBeTakenRefuseBeforeSending) {
    ConfigureRun run;
    run.signalsTakable = false;
    EXPECT_EQ(run({"configure", kMac, "--port", "4001"}), 2);
    EXPECT_NE(run.err.str().find("SIGINT and SIGTERM cannot be taken"), std::string::npos)
        << run.err.str();
    EXPECT_EQ(run.made.size(), 1u) << "the search only: nothing sent";
}

// info looks its board up by the same rules.
TEST(CliInfo, ExpectOneEndsTheLookupAtTheBoard) {
    ConfigureRun run;
    ASSERT_EQ(run({"info", kMac, "--expect", "1"}), 0) << run.err.str();
    EXPECT_EQ(run.clock.Elapsed(), Duration{11});
    EXPECT_NE(run.out.str().find("Device Name:                Line 1\n"), std::string::npos);
}

TEST(CliInfo, ShowsEveryFieldOfTheBoard) {
    ConfigureRun run;
    ASSERT_EQ(run({"info", kMac}), 0) << run.err.str();
    const std::string out = run.out.str();
    for (const char* line :
         {"Active IP Address:          192.168.0.10\n", "Default Gateway:            192.168.0.1\n",
          "Subnet Mask:                255.255.255.0\n",
          "MAC Address:                00-0A-1B-2C-3D-4E\n", "Device Name:                Line 1\n",
          "TCP Port:                   10001\n", "Baud Rate:                  9600\n",
          "Interface Serial Number:    SN1\n", "DHCP Status:                Disabled\n",
          "Firmware Version and Date:  v1.23 2024-05-17\n", "DSW1:                       On\n",
          "DSW2:                       Off\n", "DSW3:                       On\n",
          "DSW4:                       Off\n"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "missing in\n" << out;
    }
}

// Regression: the lookup counted only the board asked for, so the two boards that did answer
// were said to be none.
TEST(CliInfo, AnAbsentBoardIsNotFoundAndTheBoardsThatAnsweredAreCounted) {
    ConfigureRun run;
    EXPECT_EQ(run({"info", "00-0A-1B-2C-3D-99"}), 1);
    EXPECT_NE(run.err.str().find("No board with MAC 00-0A-1B-2C-3D-99 answered (2 other boards "
                                 "did)"),
              std::string::npos)
        << run.err.str();
}

}  // namespace
