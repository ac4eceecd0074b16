// SPDX-License-Identifier: MIT
// The commands on a computer with several networks: where requests and commands go, one entry
// per board, boards that share a MAC, stop rules, lost replies and output that cannot be written.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CliOnFakeNetwork.h"
#include "core/discovery/ScanTarget.h"
#include "support/Board.h"

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// The MAC a Board has when none is given. MacEndingIn(0x4E) yields the same one, which is how
// SharedMac makes its clash, while 0x4F gives the second board a MAC of its own.
const char* const kMac = "00-0A-1B-2C-3D-4E";
constexpr Ipv4Address kBoardA = 0xC0A8000A;  // 192.168.0.10, the board's default
constexpr Ipv4Address kBoardB = 0x0A000032;  // 10.0.0.50

// Two networks: eth0 (index 2, 192.168.1.0/24) and eth1 (index 3, 10.0.0.0/24).
struct TwoNetworks : CliOnFakeNetwork {
    // The base has already listed lo (index 1) and eth0 (index 2), so eth1 is added behind them.
    // The fake hands out replies[0] after 10 ms and replies[1] after 11 ms; the timing checks
    // below count on that.
    TwoNetworks() {
        interfaces.push_back(Interface("eth1", 3, 0x0A00000A));
        replies = {Board{.serialNumber = "SN1", .deviceName = "One"}.Wire(),
                   Board{.mac = MacEndingIn(0x4F),
                         .serialNumber = "SN2",
                         .ipAddress = kBoardB,
                         .deviceName = "Two"}
                       .Wire()};
        from = {{kBoardA, 2}, {kBoardB, 3}};
    }
};

TEST(CliTargets, ADefaultScanSendsOneRequestThroughEachBroadcastInterface) {
    TwoNetworks run;
    ASSERT_EQ(run({"scan", "--format", "json"}), 0) << run.err.str();
    EXPECT_EQ(run.transport->sentVia, (std::vector<unsigned>{2, 3})) << "not through lo";
    for (const auto& to : run.transport->sentTo) EXPECT_EQ(to.address, IPV4_LIMITED_BROADCAST);
    const auto devices = nlohmann::json::parse(run.out.str())["devices"];
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0]["interfaces"], nlohmann::json::array({"eth0"}));
    EXPECT_EQ(devices[1]["interfaces"], nlohmann::json::array({"eth1"}));
}

// An index of 0 in via means the request was tied to no interface, as happens when --broadcast
// stands alone. With --interface as well, the address comes from the one option and the index from
// the other. Requests follow the order of the command line: eth1 before eth0 gives {3, 2}, not {2,
// 3}.
TEST(CliTargets, InterfaceAndBroadcastChooseWhereRequestsGo) {
    struct Case {
        std::vector<std::string> args;
        std::vector<unsigned> via;
        std::vector<Ipv4Address> to;
    };
    const Case cases[] = {
        {{"--interface", "eth1"}, {3}, {IPV4_LIMITED_BROADCAST}},
        {{"--interface", "eth1", "--interface", "eth0"},
         {3, 2},
         {IPV4_LIMITED_BROADCAST, IPV4_LIMITED_BROADCAST}},
        {{"--broadcast", "10.0.0.255", "--broadcast", "192.168.1.7"},
         {0, 0},
         {0x0A0000FF, 0xC0A80107}},
        {{"--broadcast", "10.0.0.255", "--interface", "eth1"}, {3}, {0x0A0000FF}},
    };
    for (const Case& c : cases) {
        TwoNetworks run;
        std::vector<std::string> args = {"scan"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        run(args);
        // The pointer stays null until a transport is made, so a refused command line has to end
        // the test here, before the lines below read through it.
        ASSERT_NE(run.transport, nullptr) << ::testing::PrintToString(c.args);
        EXPECT_EQ(run.transport->sentVia, c.via) << ::testing::PrintToString(c.args);
        std::vector<Ipv4Address> to;
        for (const auto& e : run.transport->sentTo) to.push_back(e.address);
        EXPECT_EQ(to, c.to) << ::testing::PrintToString(c.args);
    }
}

TEST(CliTargets, RetriesSendTheRequestAgain) {
    TwoNetworks run;
    ASSERT_EQ(run({"scan", "--interface", "eth0", "--retries", "2"}), 0) << run.err.str();
    // Two retries come on top of the first request: 1 + 2 = 3 sends, again through eth0.
    EXPECT_EQ(run.transport->sentVia, (std::vector<unsigned>{2, 2, 2}));
}

TEST(CliTargets, WithoutAnInterfaceThatCanBroadcastOneLineSaysSoAndNothingIsSent) {
    CliOnFakeNetwork run;
    // Replaces the default list, leaving lo alone: it is up but cannot broadcast.
    run.interfaces =
        std::vector<NetworkInterface>{{"lo", 1, IPV4_LOOPBACK, 8, 0, true, false, true}};
    EXPECT_EQ(run({"scan"}), 2);
    EXPECT_EQ(run.err.str(), std::string(NO_BROADCAST_INTERFACE_TEXT) + "\n");
    // The refusal comes before a transport is even made, not merely before the first send.
    EXPECT_TRUE(run.made.empty());
    // A loopback address needs no interface that broadcasts.
    run.err.str("");
    run.replies = {Board{.serialNumber = "SN1", .deviceName = "One"}.Wire()};
    EXPECT_EQ(run({"scan", "--broadcast", "127.0.0.1"}), 0) << run.err.str();
}

TEST(CliTargets, ARequestThatNeverLeftEndsTheScanAtOnceWithStatus2) {
    TwoNetworks run;
    // afterMake runs when the transport exists but the command has not used it yet, so the very
    // first send already meets the error.
    run.afterMake = [](std::size_t, FakeTransport& t) { t.sendError = ENETUNREACH; };
    EXPECT_EQ(run({"scan"}), 2);
    EXPECT_NE(run.err.str().find("Network is unreachable"), std::string::npos) << run.err.str();
    // Nobody was asked, so a line saying that nobody answered would mislead the user.
    EXPECT_EQ(run.err.str().find("No devices found"), std::string::npos) << run.err.str();
    EXPECT_EQ(run.clock.Elapsed(), Duration{0}) << "no window waited out";
}

TEST(CliTargets, OneInterfaceFailingLeavesTheOthersScanning) {
    TwoNetworks run;
    // Index 2 is eth0, so the request through eth1 still leaves. One network that was reached is
    // enough for status 0, and stderr names the interface that failed.
    run.afterMake = [](std::size_t, FakeTransport& t) { t.sendErrorVia[2] = ENETDOWN; };
    EXPECT_EQ(run({"scan"}), 0) << run.err.str();
    EXPECT_NE(run.err.str().find("eth0"), std::string::npos) << run.err.str();
    EXPECT_NE(run.out.str().find("SN2"), std::string::npos) << run.out.str();
}

TEST(CliBoards, ABoardHeardTwiceIsOneEntryWithBothInterfaces) {
    TwoNetworks run;
    run.replies = {Board{.serialNumber = "SN1", .deviceName = "One"}.Wire(),
                   Board{.serialNumber = "SN1", .deviceName = "One"}.Wire(),
                   Board{.serialNumber = "SN1", .deviceName = "One"}.Wire()};
    // The same board is heard at 10, 11 and 12 ms through eth1, eth0 and eth1. Interfaces are
    // listed in the order first heard, so eth1 leads, and the third reply adds no second eth1.
    run.from = {{kBoardA, 3}, {kBoardA, 2}, {kBoardA, 3}};
    ASSERT_EQ(run({"scan", "--format", "json"}), 0) << run.err.str();
    const auto devices = nlohmann::json::parse(run.out.str())["devices"];
    ASSERT_EQ(devices.size(), 1u) << run.out.str();
    EXPECT_EQ(devices[0]["interfaces"], nlohmann::json::array({"eth1", "eth0"}));
    // Equal bytes from an equal sender are one board heard again, so the shared MAC raises no
    // warning.
    EXPECT_EQ(devices[0]["warnings"], nlohmann::json::array());
}

// Two boards with one MAC (a clone, or a forged reply) differ in their bytes or their sender.
struct SharedMac : TwoNetworks {
    SharedMac() {
        replies = {Board{.serialNumber = "SN1", .deviceName = "One"}.Wire(),
                   Board{.mac = MacEndingIn(0x4E),
                         .serialNumber = "SN9",
                         .ipAddress = 0xC0A80063,
                         .deviceName = "Clone"}
                       .Wire()};
        from = {{kBoardA, 2}, {0xC0A80063, 2}};
    }
};

TEST(CliAmbiguousMac, ScanListsEachVariantWithItsWarning) {
    SharedMac json;
    ASSERT_EQ(json({"scan", "--format", "json"}), 0) << json.err.str();
    const auto devices = nlohmann::json::parse(json.out.str())["devices"];
    ASSERT_EQ(devices.size(), 2u);
    for (const auto& d : devices) {
        EXPECT_EQ(d["mac"], kMac);
        EXPECT_EQ(d["warnings"],
                  nlohmann::json::array({"2 boards answered with MAC 00-0A-1B-2C-3D-4E"}));
    }
    SharedMac table;
    ASSERT_EQ(table({"scan"}), 0);
    const std::string text = table.out.str();
    // The leading newline ties the mark to the start of a row, so a "!" elsewhere in the output
    // cannot satisfy the check.
    EXPECT_NE(text.find("\n!  ZAQENET  SN1"), std::string::npos) << text;
    EXPECT_NE(text.find("\n!  ZAQENET  SN9"), std::string::npos) << text;
    // With the MAC shared, the sender's address is what tells the reader which variant a warning
    // line is about.
    EXPECT_NE(text.find("! 00-0A-1B-2C-3D-4E (from 192.168.0.99): 2 boards answered"),
              std::string::npos)
        << text;
}

TEST(CliAmbiguousMac, InfoShowsEveryVariantAndExits5) {
    SharedMac table;
    EXPECT_EQ(table({"info", kMac}), 5);
    const std::string out = table.out.str();
    EXPECT_NE(out.find("Interface Serial Number:    SN1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Interface Serial Number:    SN9\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Answered From:              192.168.0.99\n"), std::string::npos) << out;
    // Compared whole: the warning is said once for the MAC, not once per variant, and nothing else
    // reaches stderr.
    EXPECT_EQ(table.err.str(), "2 boards answered with MAC 00-0A-1B-2C-3D-4E\n");

    SharedMac json;
    EXPECT_EQ(json({"info", kMac, "--format", "json"}), 5);
    EXPECT_EQ(nlohmann::json::parse(json.out.str())["devices"].size(), 2u);
}

TEST(CliAmbiguousMac, ConfigureSendsNothingAndShowsTheVariantsSideBySide) {
    SharedMac run;
    EXPECT_EQ(run({"configure", kMac, "--port", "4001"}), 5);
    // A command goes out on a transport of its own, made after the one for the search, so a count
    // of 1 shows that configure stopped before that step.
    EXPECT_EQ(run.made.size(), 1u) << "only the scan: no command went out";
    // Byte 6 of a packet holds the operation, which tells a scan request from a configuration
    // command.
    for (const auto& sent : run.made[0]->sent) EXPECT_NE(sent[6], ENET_OP_CONFIGURE);
    const std::string out = run.out.str();
    // The spaces after SN1 show that another column follows on the same line, and the newline
    // after SN9 shows that it is the last one.
    EXPECT_NE(out.find("Interface Serial Number:    SN1  "), std::string::npos) << out;
    EXPECT_NE(out.find("SN9\n"), std::string::npos) << out;
    EXPECT_NE(run.err.str().find("2 boards answered with MAC 00-0A-1B-2C-3D-4E"), std::string::npos)
        << run.err.str();
}

// The opposite of SharedMac: the two replies differ in nothing but the interface they came in on,
// so info returns 0 instead of 5 and joins the interfaces in the order heard.
TEST(CliAmbiguousMac, TheSameReplyFromTheSameSenderIsNotAmbiguous) {
    TwoNetworks run;
    run.replies = {Board{.serialNumber = "SN1", .deviceName = "One"}.Wire(),
                   Board{.serialNumber = "SN1", .deviceName = "One"}.Wire()};
    run.from = {{kBoardA, 2}, {kBoardA, 3}};
    EXPECT_EQ(run({"info", kMac}), 0) << run.err.str();
    EXPECT_NE(run.out.str().find("Heard On:                   eth0, eth1\n"), std::string::npos)
        << run.out.str();
}

TEST(CliConfigureNetwork, TheCommandAndTheRescanGoThroughTheBoardsInterfaceOnly) {
    TwoNetworks run;
    // n counts transports from 0: the search is 0, the command is 1 and the first rescan is 2.
    // Changing replies[1] just before number 2 is made lets the rescan see a board that has
    // obeyed, which is what brings status 0.
    run.beforeMake = [](std::size_t n, CliOnFakeNetwork& r) {
        if (n == 2) {  // the board takes the new port
            // Replies are kept in wire form. The port can be set as a plain number only between
            // the two conversions, and the record must be back in wire form before it is stored.
            BoardRecord board = r.replies[1];
            ToReceivedForm(board);
            board.tcpPort = 4001;
            ToWireForm(board);
            r.replies[1] = board;
        }
    };
    ASSERT_EQ(run({"configure", "00-0A-1B-2C-3D-4F", "--port", "4001"}), 0) << run.err.str();
    // Stops the test before made[1] and made[2] are read. Further rescans would not matter here,
    // so this is a lower bound.
    ASSERT_GE(run.made.size(), 3u);
    EXPECT_EQ(run.made[0]->sentVia, (std::vector<unsigned>{2, 3})) << "the search looks everywhere";
    EXPECT_EQ(run.made[1]->sentVia, (std::vector<unsigned>{3}));
    EXPECT_EQ(run.made[1]->sent.at(0)[6], ENET_OP_CONFIGURE);
    EXPECT_EQ(run.made[2]->sentVia, (std::vector<unsigned>{3})) << "so does the rescan";
}

TEST(CliConfigureNetwork, TheRescanPollsUntilTheBoardShowsTheNewSettings) {
    TwoNetworks run;
    // The board applies the command a second after it was sent: rescans before then see the
    // old port.
    TimePoint sentAt{};
    // sentAt is captured by reference because the callback runs once per transport: the call for
    // number 2 stores the time and later calls compare against it.
    run.beforeMake = [&sentAt](std::size_t n, CliOnFakeNetwork& r) {
        if (n == 2) sentAt = r.clock.Now();
        // Rescans start 0, 250, 500 and 750 ms after sentAt and see the old port. The one at 1000
        // ms meets the condition, so its transport is the first made with port 4001.
        if (n >= 2 && r.clock.Now() - sentAt >= Duration{1000}) {
            BoardRecord board = r.replies[1];
            ToReceivedForm(board);
            board.tcpPort = 4001;
            ToWireForm(board);
            r.replies[1] = board;
        }
    };
    ASSERT_EQ(run({"configure", "00-0A-1B-2C-3D-4F", "--port", "4001"}), 0) << run.err.str();
    // 5000 ms is the search's full default window, 1000 ms passes until the rescan that sees the
    // change, and 11 ms is when replies[1] arrives in it. Adding a reply ahead of this board would
    // shift the last number.
    EXPECT_EQ(run.clock.Elapsed(), Duration{5000 + 1000 + 11})
        << "a rescan every 250 ms, each ending at the board's reply";
    // The search and the command, then the rescans at 0, 250, 500, 750 and 1000 ms.
    EXPECT_EQ(run.made.size(), 2u + 5u);

    TwoNetworks never;
    // Without a beforeMake the board keeps its old port, so the check runs out of time and the
    // status is 4.
    EXPECT_EQ(never({"configure", "00-0A-1B-2C-3D-4F", "--port", "4001", "--timeout", "2"}), 4);
    // --timeout 2 sets both the search's window and the extra one at the end: 2000 + 3000 + 2000 =
    // 7000 ms.
    EXPECT_EQ(never.clock.Elapsed(), Duration{2000 + 3000 + 2000})
        << "rescans for the time to apply and one window more";
    EXPECT_NE(never.err.str().find("TCP port: sent 4001, board reports 10001"), std::string::npos)
        << never.err.str();
}

TEST(CliConfigureNetwork, CtrlCWhileItChecksSaysTheCommandWasAlreadySent) {
    TwoNetworks run;
    run.beforeMake = [](std::size_t n, CliOnFakeNetwork& r) {
        // stopSignal is empty until the command asks for signals, and calling an empty
        // std::function throws, hence the test before the call.
        if (n == 2 && r.stopSignal) r.stopSignal();  // during the first rescan
    };
    EXPECT_EQ(run({"configure", "00-0A-1B-2C-3D-4F", "--port", "4001"}), 6) << "something was sent";
    EXPECT_NE(run.err.str().find("Interrupted: the configuration command was already sent to "
                                 "00-0A-1B-2C-3D-4F"),
              std::string::npos)
        << run.err.str();
    // The stop arrives while number 2 is being made, so that transport still counts: search,
    // command and the interrupted rescan.
    EXPECT_EQ(run.made.size(), 3u) << "no rescan after the stop";
}

TEST(CliStopRules, ExpectEndsTheScanAtTheNthBoardOrSaysHowManyAnswered) {
    TwoNetworks enough;
    ASSERT_EQ(enough({"scan", "--expect", "2"}), 0) << enough.err.str();
    // The boards answer at 10 and 11 ms, so the second one ends the scan far ahead of its window.
    EXPECT_LT(enough.clock.Elapsed(), Duration{100});

    TwoNetworks shortOfIt;
    // Two boards cannot meet an expectation of three, so the scan waits out its 2000 ms and
    // returns 1, yet still prints what it found.
    EXPECT_EQ(shortOfIt({"scan", "--expect", "3", "--timeout", "2"}), 1);
    EXPECT_EQ(shortOfIt.err.str(), "Expected 3 boards, 2 answered\n");
    EXPECT_NE(shortOfIt.out.str().find("SN2"), std::string::npos) << "the boards found are listed";
    EXPECT_EQ(shortOfIt.clock.Elapsed(), Duration{2000});
}

TEST(CliStopRules, QuietEndsTheScanOnceNoNewBoardCameForThatLong) {
    TwoNetworks run;
    ASSERT_EQ(run({"scan", "--quiet", "0.5"}), 0) << run.err.str();
    // The last new board comes at 11 ms, and half a second of silence follows it. The bounds leave
    // room around that moment while ruling out the default window of 5000 ms.
    EXPECT_GE(run.clock.Elapsed(), Duration{500});
    EXPECT_LT(run.clock.Elapsed(), Duration{1000});
}

TEST(CliLostReplies, TheSystemsDropsAreSaidOnStderrAndTheStatusStays) {
    TwoNetworks run;
    // Set before the scan starts, so the total is there however the scan reads it. Lost replies
    // are reported as a notice and do not turn a scan that found boards into a failure.
    run.afterMake = [](std::size_t, FakeTransport& t) { t.droppedTotal = 17; };
    EXPECT_EQ(run({"scan"}), 0);
    EXPECT_NE(run.err.str().find("17 replies were dropped by the system (receive buffer full)\n"),
              std::string::npos)
        << run.err.str();
}

// A stream whose every write fails, as stdout does on a full disk.
class FullDisk : public std::streambuf {
protected:
    // This buffer has no put area, so single characters arrive here and blocks go to xsputn. Both
    // have to fail, or part of the output would seem to be written.
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// 2 when nothing was sent; once a command has left, 6 and the line says so.
TEST(CliWriteErrors, OutputThatCannotBeWrittenIsAWriteErrorWithTheStatusOfWhatWasSent) {
    // In the last row --no-verify leaves out the rescan, but the command itself has gone by the
    // time output fails, hence 6 where the others give 2.
    for (const auto& [args, status] : std::vector<std::pair<std::vector<std::string>, int>>{
             {{"scan"}, 2},
             {{"scan", "--format", "json"}, 2},
             {{"scan", "--format", "csv"}, 2},
             {{"info", kMac}, 2},
             {{"configure", kMac, "--port", "515", "--no-verify"}, 6}}) {
        TwoNetworks run;
        FullDisk full;
        std::ostream out(&full);
        run.outStream = &out;
        EXPECT_EQ(run(args), status) << ::testing::PrintToString(args);
        EXPECT_NE(run.err.str().find("quorvane-cli: write error: "), std::string::npos)
            << ::testing::PrintToString(args) << run.err.str();
        // Checks both directions at once: the words must appear with status 6 and must be absent
        // with status 2.
        EXPECT_EQ(run.err.str().find("commands were sent") != std::string::npos, status == 6)
            << run.err.str();
    }
}

TEST(CliCsv, ControlBytesAndBackslashesAreEscapedAsInTheTable) {
    TwoNetworks run;
    // Holds a backslash, ESC, BEL, CR and LF. A C++ hex escape takes in as many hex digits as
    // follow it, so a letter from a to f or a digit placed right after \x1B or \x07 would change
    // the byte.
    run.replies = {Board{.serialNumber = "SN\\1", .deviceName = "\x1B]0;pwned\x07\r\nx"}.Wire()};
    run.from = {{kBoardA, 2}};
    ASSERT_EQ(run({"scan", "--format", "csv"}), 0);
    const std::string csv = run.out.str();
    // One backslash in the serial number comes out as two, which keeps a real backslash apart from
    // one that starts an escape. The line feed becomes \x0A, so it cannot split the row.
    EXPECT_NE(csv.find(",SN\\\\1,\\x1B]0;pwned\\x07\\x0D\\x0Ax,"), std::string::npos) << csv;
    // One board gives two line ends: the heading's and its own.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 2) << "one line per board";
}

TEST(CliNumbers, LeadingZerosAreDecimal) {
    TwoNetworks run;
    EXPECT_EQ(run({"configure", "00-0A-1B-2C-3D-4F", "--port", "010", "--no-verify", "--timeout",
                   "02.50"}),
              0)
        << run.err.str();
    ASSERT_EQ(run.made.size(), 2u);
    // "02.50" is 2.5 seconds, and with --no-verify nothing but the search takes time.
    EXPECT_EQ(run.clock.Elapsed(), Duration{2500});
    const auto& command = run.made[1]->sent.at(0);
    // The port is at bytes 83 and 84 of the command, high byte first: 0 << 8 | 10 = 10. Read as
    // octal, 010 would give 8.
    EXPECT_EQ(command[83] << 8 | command[84], 10) << "010 is ten, not eight";
}

}  // namespace

namespace {

// Regression: CLI11 read these options itself, taking "nan" (which passes every range check),
// "inf" and "010" as eight; watch --interval nan then broadcast without pause.
class CliNumbersRefused : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(CliNumbersRefused, BeforeAnythingIsSent) {
    TwoNetworks run;
    std::vector<std::string> args = GetParam();
    // plan apply needs a file, placed after its two words. This one does not exist, so an error
    // that names the option shows that the numbers are checked before the file is opened.
    if (args.front() == "plan") args.insert(args.begin() + 2, "/nonexistent/plan.csv");
    EXPECT_EQ(run(args), 2) << run.err.str();
    EXPECT_TRUE(run.made.empty()) << "not even a scan";
    // The message has to start with the option's name, so status 2 for some other reason does not
    // pass.
    EXPECT_NE(run.err.str().find("quorvane-cli: --"), std::string::npos) << run.err.str();
}

// The rows cover words, exponents, hexadecimal, binary, signs and, with 601, a well-formed number
// that is out of range. A new plan row must keep two words ahead of its option, because the test
// inserts the file name at position 2.
INSTANTIATE_TEST_SUITE_P(
    Table, CliNumbersRefused,
    ::testing::Values(std::vector<std::string>{"watch", "--interval", "nan"},
                      std::vector<std::string>{"watch", "--interval", "inf"},
                      std::vector<std::string>{"watch", "--interval", "1e-1"},
                      std::vector<std::string>{"watch", "--interval", "0x10"},
                      std::vector<std::string>{"watch", "--gone-after", "0x3"},
                      std::vector<std::string>{"watch", "--scans", "+5"},
                      std::vector<std::string>{"watch", "--scans", "-1"},
                      std::vector<std::string>{"plan", "apply", "--wait", "nan"},
                      std::vector<std::string>{"plan", "apply", "--wait", "-0"},
                      std::vector<std::string>{"plan", "apply", "--wait", "601"},
                      std::vector<std::string>{"plan", "apply", "--pace", "0b11"},
                      std::vector<std::string>{"plan", "apply", "--pace", "1e2"},
                      std::vector<std::string>{"scan", "--timeout", "NaN"},
                      std::vector<std::string>{"scan", "--retries", "0x2"}));

TEST(CliNumbers, LeadingZerosAreDecimalInEveryOption) {
    TwoNetworks run;
    EXPECT_EQ(run({"watch", "--scans", "010", "--interval", "00.5", "--format", "jsonl"}), 0)
        << run.err.str();
    // watch makes a new transport for each scan, so their number is the number of scans.
    EXPECT_EQ(run.made.size(), 10u) << "010 scans are ten, not eight";
    // "00.5" is 500 ms, and the last scan takes its full interval too: 10 * 500 = 5000 ms, not 9 *
    // 500.
    EXPECT_EQ(run.clock.Elapsed(), Duration{10 * 500});
}

}  // namespace
