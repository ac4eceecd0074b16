// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "Recorders.h"
#include "core/discovery/BoardLine.h"
#include "core/discovery/DiscoveryScan.h"
#include "core/wire/TextField.h"
#include "support/Board.h"
#include "support/Bytes.h"
#include "support/FakeClock.h"
#include "support/FakeTransport.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using testing::Board;
using testing::Bytes;
using testing::FakeClock;
using testing::FakeTransport;
using testing::RecordingScanEvents;
using testing::ValueOf;
using Lines = std::vector<std::string>;

// Zero-padding to five digits gives fixed-width text, so 42 becomes "SN00042". Those seven
// characters fit the ten-byte serial field that the full-width test below fills, which lets tests
// compare a kept record's field with Serial(i) directly.
std::string Serial(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "SN%05d", n);
    return text;
}

// Runs a scan with default options against a scripted network on a fake clock. Tests queue
// replies, datagrams or errors with the time they arrive, call Run, then read the recorders:
// transport for what was sent and waited for, clock for time passed and pauses taken, events for
// what the scan reported. Tests that need other options build their own DiscoveryScan on the same
// clock, transport and events, and leave the member scan unused.
class DiscoveryScanTest : public ::testing::Test {
protected:
    ScanResult Run() { return scan.RunDiscovery(); }

    // Declaration order matters here: the transport is built from the clock, and the scan from all
    // the members above it, so moving scan up would hand it objects that are not constructed yet.
    FakeClock clock;
    FakeTransport transport{clock};
    RecordingScanEvents events;
    ScanOptions options;
    DiscoveryScan scan{transport, clock, events, options};
};

// With nobody answering, the default window of 5000 ms is spent as five receives of 1000 ms. A
// timed-out receive is an ordinary outcome: status stays 0, no pause is taken and no line is
// shown.
TEST_F(DiscoveryScanTest, NoBoardMeansFiveOneSecondWaitsAndNoErrorLine) {
    const ScanResult result = Run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.boardsKept, 0u);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(transport.waits, (std::vector<Duration>(5, 1000ms)));
    EXPECT_EQ(clock.Elapsed(), 5000ms);
    // Waits and sleeps are recorded apart: a wait is a receive with a timeout, a sleep is the
    // pause taken after a socket error.
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_TRUE(events.ShownNotes().empty());
    EXPECT_TRUE(events.sink.lines.empty());
    EXPECT_EQ(transport.opens, 1);
    EXPECT_EQ(transport.closes, 1);
    ASSERT_FALSE(events.progress.empty());
    // The last progress report has to reach zero, or a countdown fed from these events would stop
    // short of its end.
    EXPECT_EQ(events.progress.back().remaining, 0ms);
}

// With default options there is one target and no retry, so exactly one datagram goes out, and its
// bytes must equal MakeDiscoveryRequest().
TEST_F(DiscoveryScanTest, SendsOneDiscoveryRequestToTheLimitedBroadcast) {
    Run();
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0], Bytes(MakeDiscoveryRequest()));
    ASSERT_EQ(transport.sentTo.size(), 1u);
    // The extra parentheses are needed because the preprocessor does not treat braces as grouping:
    // without them the comma inside the endpoint would split the macro argument.
    EXPECT_EQ(transport.sentTo[0], (Ipv4Endpoint{0xFFFFFFFF, 10004}));
}

TEST_F(DiscoveryScanTest, WritesTheThreadNoteAtLevelZeroOnly) {
    Run();
    ASSERT_FALSE(events.logs.empty());
    EXPECT_EQ(events.logs[0].level, LogLevel::Note);
    // The expected id is read on the test's own thread, so this also pins down that RunDiscovery
    // writes its first note on the calling thread and not on a worker.
    const std::string expected =
        "Thread(" + std::to_string(::syscall(SYS_gettid)) + "): Sending discovery request!";
    EXPECT_EQ(events.logs[0].text, expected);
    EXPECT_TRUE(events.sink.lines.empty());  // hidden at threshold Shown
}

// Regression: the scan made five receive attempts and so kept at most five replies; on a large
// network the sixth board and every one after it went missing.
TEST_F(DiscoveryScanTest, KeepsAll300RepliesAndListensForTheWholeWindow) {
    // The integer division puts the replies in three groups of one hundred, at 50 ms and the two
    // ticks after it, so the scan has to empty a large burst at one instant as well as carry on
    // across instants.
    for (int i = 0; i < 300; ++i)
        transport.AddReply(50ms + Duration(i / 100),
                           Board{.serialNumber = Serial(i), .deviceName = "Board"}.Wire());
    const ScanResult result = Run();
    EXPECT_EQ(result.boardsKept, 300u);
    EXPECT_EQ(result.boardsNotKept, 0u);
    ASSERT_EQ(events.devices.size(), 300u);
    // Comparing by index checks order as well as number: device i must be the i-th reply to
    // arrive.
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(FieldBytes(events.devices[i].serialNumber, ENET_SERIAL_LEN), Serial(i));
    }
    EXPECT_EQ(events.sink.lines.size(), 300u);
    EXPECT_TRUE(events.ShownNotes().empty());
    // Hearing many boards does not shorten the scan. Without a stop rule it listens until the
    // window closes.
    EXPECT_EQ(clock.Elapsed(), 5000ms);
    EXPECT_EQ(transport.Pending(), 0u);
}

// Brackets the end of the window from both sides: 4999 ms is read, 5001 ms is not. The late reply
// stays queued in the transport, which is why one is still pending, and the clock stops at 5000 ms
// rather than at the late arrival.
TEST_F(DiscoveryScanTest, ReplyInsideTheWindowIsKeptOneAfterItIsNotRead) {
    transport.AddReply(4999ms, Board{.serialNumber = "LATE", .deviceName = "in time"}.Wire());
    transport.AddReply(5001ms, Board{.serialNumber = "LATER", .deviceName = "too late"}.Wire());
    Run();
    ASSERT_EQ(events.devices.size(), 1u);
    EXPECT_EQ(FieldBytes(events.devices[0].serialNumber, ENET_SERIAL_LEN), "LATE");
    EXPECT_EQ(transport.Pending(), 1u);
    EXPECT_EQ(clock.Elapsed(), 5000ms);
}

// A wait is the smaller of one second and the time left. For a 2500 ms window that gives 1000,
// 1000 and then 500 ms; a fixed one-second wait would overrun the window by half a second.
TEST_F(DiscoveryScanTest, EachWaitIsAtMostOneSecondAndEndsAtTheWindow) {
    DiscoveryScan shortScan{transport, clock, events, ScanOptions{.window = 2500ms}};
    shortScan.RunDiscovery();
    EXPECT_EQ(transport.waits, (std::vector<Duration>{1000ms, 1000ms, 500ms}));
}

TEST_F(DiscoveryScanTest, ReplyIsKeptInReceivedFormWithItsLine) {
    transport.AddReply(100ms, Board{.serialNumber = "SN00042", .deviceName = "Lab board"}.Wire());
    Run();
    ASSERT_EQ(events.devices.size(), 1u);
    const BoardRecord& r = events.devices[0];
    EXPECT_EQ(ValueOf(r.deviceType), 201u);
    EXPECT_EQ(ValueOf(r.ipAddress), 0xC0A8000Au);
    EXPECT_EQ(ValueOf(r.subnetMask), 0xFFFFFF00u);
    EXPECT_EQ(ValueOf(r.gateway), 0xC0A80001u);
    EXPECT_EQ(ValueOf(r.tcpPort), 10001);
    EXPECT_EQ(ValueOf(r.baudCode), 3);
    // Line layout: padded label, two tabs, serial, tab, MAC, tab, name. The label's trailing
    // spaces are part of the expected text.
    EXPECT_EQ(events.sink.lines, (Lines{"ZAQENET   \t\tSN00042\t00-0A-1B-2C-3D-4E\tLab board"}));
    // The board's line carries an index next to its text. The first board gets 0, and the optional
    // has to hold a value.
    EXPECT_EQ(events.sink.boards, (std::vector<std::optional<int>>{0}));
}

// Repeats are not merged in the device list or the log: two identical replies give two records and
// two identical lines. Distinct boards are counted separately, as the ScanRulesTest cases below
// show.
TEST_F(DiscoveryScanTest, BoardThatAnswersTwiceIsListedTwice) {
    const BoardRecord reply = Board{.serialNumber = "TWICE", .deviceName = "Echo"}.Wire();
    transport.AddReply(100ms, reply);
    transport.AddReply(200ms, reply);
    Run();
    EXPECT_EQ(events.devices.size(), 2u);
    EXPECT_EQ(events.sink.lines.size(), 2u);
    EXPECT_EQ(events.sink.lines[0], events.sink.lines[1]);
}

// 201 is 0xC9, so 0xC9000000 is the same four bytes reversed. The scan must not take it for the
// known type, yet still keeps the record with the type as received and changes just the label.
TEST_F(DiscoveryScanTest, UnknownTypeIsLabelledAndKept) {
    // 201 in the wrong order
    transport.AddReply(
        100ms,
        Board{.serialNumber = "ODD", .deviceType = 0xC9000000, .deviceName = "Other"}.Wire());
    Run();
    ASSERT_EQ(events.devices.size(), 1u);
    EXPECT_EQ(ValueOf(events.devices[0].deviceType), 0xC9000000u);
    EXPECT_EQ(events.sink.lines, (Lines{"Unknown    \t\tODD\t00-0A-1B-2C-3D-4E\tOther"}));
}

// Regression: a 117-byte read of a 118-byte datagram came back as 117 and was taken for a reply.
TEST_F(DiscoveryScanTest, OversizedDatagramIsAnErrorLineWithoutPause) {
    // Starts from a well-formed reply so that the single extra byte is the sole reason to reject
    // it: the 117-byte record becomes 118 bytes.
    std::vector<std::uint8_t> oversized =
        Board{.serialNumber = "BIG", .deviceName = "Not a reply"}.WireBytes();
    oversized.push_back(0);
    transport.AddDatagram(100ms, oversized);
    Run();
    EXPECT_TRUE(events.devices.empty());
    // The error text is the system's message for EMSGSIZE, with -1 standing where a byte count
    // would otherwise be.
    EXPECT_EQ(events.ShownNotes(), (Lines{"recvfrom(-1) error = Message too long"}));
    // A bad datagram says nothing about the health of the socket, so it must not cost the
    // one-second pause that a socket error does.
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_EQ(clock.Elapsed(), 5000ms);
}

// A datagram of 60 bytes is shorter than a record and must not become a device, even though its
// leading bytes come from a valid reply.
TEST_F(DiscoveryScanTest, ShortDatagramIsNotAReplyAndCausesNoPause) {
    std::vector<std::uint8_t> shortOne =
        Board{.serialNumber = "SHORT", .deviceName = "x"}.WireBytes();
    shortOne.resize(60);
    transport.AddDatagram(100ms, shortOne);
    Run();
    EXPECT_TRUE(events.devices.empty());
    EXPECT_TRUE(clock.sleeps.empty());
    // Whether a short datagram gets a line is left open on purpose: none or one is accepted. If
    // there is one, it must start with the byte count actually read, 60.
    EXPECT_LE(events.ShownNotes().size(), 1u);
    for (const std::string& note : events.ShownNotes()) {
        // rfind with position 0 can match at the start alone, so a result of 0 means "starts
        // with". The error text after the prefix is not fixed.
        EXPECT_EQ(note.rfind("recvfrom(60) error = ", 0), 0u) << note;
    }
}

// A datagram loop that gives up on a bad datagram (return instead of continue) loses the good one
// queued behind it.
TEST_F(DiscoveryScanTest, BadDatagramsFollowedByAGoodOneInOneBurstAreAllHandled) {
    // One datagram too long and one too short. They share an arrival time with the good reply, so
    // all four are waiting when the scan starts reading.
    std::vector<std::uint8_t> oversized(118, 0x55), tiny(60, 0x55);
    transport.AddDatagram(100ms, oversized);
    transport.AddDatagram(100ms, tiny);
    transport.AddReply(100ms,
                       Board{.serialNumber = "GOOD", .deviceName = "After the bad ones"}.Wire());
    transport.AddDatagram(100ms, oversized);
    Run();
    ASSERT_EQ(events.devices.size(), 1u);
    EXPECT_EQ(FieldBytes(events.devices[0].serialNumber, ENET_SERIAL_LEN), "GOOD");
    EXPECT_TRUE(clock.sleeps.empty());
    const Lines& lines = events.sink.lines;
    // Three lines are certain: two for the oversized datagrams and one for the board. The tiny one
    // may add a fourth, hence a lower bound rather than an exact count.
    ASSERT_GE(lines.size(), 3u);
    // The first and last datagrams of the burst are both oversized, so finding their lines at the
    // two ends shows that lines follow arrival order and that reading went on past the good reply.
    EXPECT_EQ(lines.front(), "recvfrom(-1) error = Message too long");
    EXPECT_EQ(lines.back(), "recvfrom(-1) error = Message too long");
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "ZAQENET   \t\tGOOD\t00-0A-1B-2C-3D-4E\tAfter the bad ones"),
              1);
}

// The error at 200 ms is followed by a pause of 1000 ms, which puts the clock at 1200 ms, so the
// reply due at 1500 ms is still heard. A receive error therefore leaves the status at 0 and does
// not end the scan.
TEST_F(DiscoveryScanTest, SocketErrorIsLoggedAndPausesOneSecond) {
    transport.AddError(200ms, ECONNREFUSED);
    transport.AddReply(1500ms, Board{.serialNumber = "AFTER", .deviceName = "Still read"}.Wire());
    const ScanResult result = Run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(events.ShownNotes(), (Lines{"recvfrom(-1) error = Connection refused"}));
    EXPECT_EQ(clock.sleeps, (std::vector<Duration>{1000ms}));
    ASSERT_EQ(events.devices.size(), 1u);
    EXPECT_EQ(FieldBytes(events.devices[0].serialNumber, ENET_SERIAL_LEN), "AFTER");
}

// Regression: with no route the scan waited out its window and ended as if nobody had answered,
// hiding that the request never left.
TEST_F(DiscoveryScanTest, ARequestThatCouldNotLeaveEndsTheScanAtOnce) {
    // The fake refuses the send itself. The reply queued for 300 ms is bait: it would be recorded
    // as a device if the scan went on to listen.
    transport.sendError = ENETUNREACH;
    transport.AddReply(300ms, Board{.serialNumber = "NEVER", .deviceName = "Heard"}.Wire());
    const ScanResult result = Run();
    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(result.requestsFailed, 1u);
    EXPECT_EQ(events.ShownNotes(), (Lines{"sendto(-1) error = Network is unreachable"}));
    EXPECT_TRUE(events.devices.empty());
    // No time passed and no wait was made, so the caller learns of the failure at once. The socket
    // is still closed on this early exit, as the last check shows.
    EXPECT_EQ(clock.Elapsed(), 0ms);
    EXPECT_TRUE(transport.waits.empty());
    EXPECT_EQ(transport.closes, 1);
}

// One way for opening the transport to fail, with the line expected for it. text and shown are
// separate because the two differ when a message ends in a newline: the scan reports it, the log
// drops it.
struct SetupRow {
    const char* name;
    SetupFailure failure;
    const char* text;   // as the scan reports it
    const char* shown;  // as the log shows it
    // GoogleTest uses this operator to print the parameter. Without it a failing case would be
    // described by a dump of the struct's bytes.
    friend std::ostream& operator<<(std::ostream& os, const SetupRow& row) {
        return os << row.name;
    }
};

// Adds a parameter to the fixture so that TEST_P can use the same Run helper and recorders as the
// plain tests.
class DiscoveryScanSetup : public DiscoveryScanTest,
                           public ::testing::WithParamInterface<SetupRow> {};

// Whichever step fails, the scan reports one line, returns -1, and neither sends nor waits. The
// failure is injected before Run because the transport is opened inside RunDiscovery.
TEST_P(DiscoveryScanSetup, FailureGivesItsLineAndStatusMinusOne) {
    transport.openFailure = GetParam().failure;
    const ScanResult result = Run();
    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(events.ShownNotes(), (Lines{GetParam().text}));
    EXPECT_EQ(events.sink.lines, (Lines{GetParam().shown}));
    EXPECT_TRUE(transport.sent.empty());
    EXPECT_TRUE(transport.waits.empty());
}

// The last argument turns each row's name into the end of the test's name, for example
// Steps/DiscoveryScanSetup.FailureGivesItsLineAndStatusMinusOne/Socket. Row names must therefore
// be unique and hold nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Steps, DiscoveryScanSetup,
    ::testing::Values(SetupRow{"Socket",
                               {SetupFailure::Step::Socket, EAFNOSUPPORT},
                               "socket() error = Address family not supported by protocol",
                               "socket() error = Address family not supported by protocol"},
                      SetupRow{"Broadcast",
                               {SetupFailure::Step::Broadcast, EACCES},
                               "setsockopt() error = 'Permission denied'?\n",
                               "setsockopt() error = 'Permission denied'?"},
                      SetupRow{"ReceiveTimeout",
                               {SetupFailure::Step::ReceiveTimeout, EINVAL},
                               "setsockopt(SO_RCVTIMEO) error = Invalid argument",
                               "setsockopt(SO_RCVTIMEO) error = Invalid argument"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiscoveryScanTest, CancelBeforeTheScanEndsItBeforeAnyWait) {
    transport.AddReply(100ms, Board{.serialNumber = "NEVER", .deviceName = "Read"}.Wire());
    // Cancel comes before RunDiscovery, so the request to stop must survive the start of the scan.
    // Clearing the flag on entry would lose it and the reply at 100 ms would be read.
    scan.Cancel();
    const ScanResult result = Run();
    EXPECT_TRUE(result.cancelled);
    // Being cancelled is not a failure: status is 0 and the separate cancelled flag tells the two
    // outcomes apart.
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(transport.waits.empty());
    EXPECT_TRUE(events.devices.empty());
    EXPECT_EQ(transport.closes, 1);
}

TEST_F(DiscoveryScanTest, CancelDuringAWaitEndsTheScanThere) {
    transport.AddReply(100ms, Board{.serialNumber = "FIRST", .deviceName = "Read"}.Wire());
    transport.AddReply(4000ms, Board{.serialNumber = "LATER", .deviceName = "Never read"}.Wire());
    // The hook runs from within a receive, so the cancel arrives while the scan is inside its
    // loop. The board heard at 100 ms stays in the results, and the reply due at 4000 ms is left
    // pending.
    transport.onReceive = [this](int call) {
        if (call == 2) scan.Cancel();
    };
    const ScanResult result = Run();
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(transport.waits.size(), 3u);
    EXPECT_EQ(events.devices.size(), 1u);
    EXPECT_EQ(transport.Pending(), 1u);
    EXPECT_EQ(transport.closes, 1);
}

TEST_F(DiscoveryScanTest, CancelDuringTheErrorPauseEndsItAtOnce) {
    transport.AddError(100ms, EIO);
    // Cancels from inside the pause that follows the EIO. The clock must stay at 100 ms: a pause
    // that ran to its end would show 1100 ms.
    clock.onSleep = [this](Duration) { scan.Cancel(); };
    const ScanResult result = Run();
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(clock.Elapsed(), 100ms);
    EXPECT_EQ(transport.waits.size(), 1u);
}

// Regression: a transport cancelled by its owner answers every Receive at once with Cancelled;
// the scan went round its loop without waiting until the window closed, which on a fake clock is
// never.
TEST_F(DiscoveryScanTest, TransportCancelledByItsOwnerEndsTheScan) {
    transport.Cancel();
    transport.onReceive = [this](int call) {
        if (call == 1000) scan.Cancel();  // keeps a failing run from spinning forever
    };
    const ScanResult result = Run();
    // This is the check that catches a spinning loop. The guard above also sets the cancelled
    // flag, so the flag alone would pass after a thousand useless receives.
    EXPECT_LE(transport.waits.size(), 1u);
    EXPECT_TRUE(result.cancelled);
}

// Places go to the first boards heard: of five distinct replies with a bound of 3, numbers 0 to 2
// are kept and two are counted as not kept. The surplus is summed up in a single line, not one
// line per reply.
TEST_F(DiscoveryScanTest, RepliesPastTheBoundAreCountedInOneLine) {
    DiscoveryScan bounded{transport, clock, events, ScanOptions{.maxBoards = 3}};
    for (int i = 0; i < 5; ++i)
        transport.AddReply(100ms, Board{.serialNumber = Serial(i), .deviceName = "Bounded"}.Wire());
    const ScanResult result = bounded.RunDiscovery();
    EXPECT_EQ(result.boardsKept, 3u);
    EXPECT_EQ(result.boardsNotKept, 2u);
    ASSERT_EQ(events.devices.size(), 3u);
    EXPECT_EQ(FieldBytes(events.devices[2].serialNumber, ENET_SERIAL_LEN), Serial(2));
    EXPECT_EQ(events.ShownNotes(),
              (Lines{"2 further replies were not kept: the list holds at most 3 devices"}));
}

// Regression: the bound counted replies, so one host repeating its reply hid every later board.
TEST_F(DiscoveryScanTest, ARepeatedReplyTakesOnePlaceInTheBoundHoweverOftenItComes) {
    DiscoveryScan bounded{transport, clock, events, ScanOptions{.maxBoards = 3}};
    // Fifty copies of one reply use a single place out of three. Boards 1 and 2 then take the
    // other two, and board 3 finds the list full.
    for (int i = 0; i < 50; ++i) {
        transport.AddReply(100ms, Board{.serialNumber = Serial(0), .deviceName = "Loud"}.Wire());
    }
    for (int i = 1; i <= 3; ++i) {
        transport.AddReply(200ms, Board{.serialNumber = Serial(i), .deviceName = "Later"}.Wire());
    }
    const ScanResult result = bounded.RunDiscovery();
    // boardsKept counts records and not places, so it can exceed maxBoards: 50 repeats plus 2
    // later boards make 52 with a bound of 3.
    EXPECT_EQ(result.boardsKept, 50u + 2u) << "the repeats and two boards after them";
    EXPECT_EQ(result.boardsNotKept, 1u) << "only the fourth distinct reply";
    EXPECT_EQ(events.ShownNotes(),
              (Lines{"1 further replies were not kept: the list holds at most 3 devices"}));
}

// Checks the default value alone, without a scan, so that a lower default cannot slip in
// unnoticed.
TEST_F(DiscoveryScanTest, DefaultBoundHoldsAtLeast65536Boards) {
    EXPECT_GE(ScanOptions{}.maxBoards, 65536u);
}

// Regression: a board's name holding CR or LF split its log line and could forge whole lines;
// a tab shifted the columns.
TEST_F(DiscoveryScanTest, HostileTextFieldsStayOnTheirBoardsLine) {
    // The name is exactly 26 bytes, the full width of its field, so the escape sequence at its end
    // reaches the scan whole.
    transport.AddReply(
        100ms, Board{.serialNumber = "AB\r\nC\tD", .deviceName = "x\ty\nrecvfrom(-1) error\x1B[2J"}
                   .Wire());
    transport.AddReply(100ms,
                       Board{.serialNumber = "\\x0A", .deviceName = "M\xFCller\x85\x7F"}.Wire());
    Run();
    ASSERT_EQ(events.devices.size(), 2u);
    // Control bytes become a backslash, x and two hex digits, and a backslash in the board's text
    // is doubled. That keeps the second serial, which literally spells \x0A, distinct from an
    // escaped line feed. Byte FC is read as Latin-1 and written as the UTF-8 pair C3 BC, while 85
    // and 7F are control codes and are escaped.
    EXPECT_EQ(events.sink.lines,
              (Lines{"ZAQENET   \t\tAB\\x0D\\x0AC\\x09D\t00-0A-1B-2C-3D-4E\t"
                     "x\\x09y\\x0Arecvfrom(-1) error\\x1B[2J",
                     "ZAQENET   \t\t\\\\x0A\t00-0A-1B-2C-3D-4E\tM\xC3\xBCller\\x85\\x7F"}));
    // Four tabs are the layout's own: two after the label, one after the serial, one after the
    // MAC. A fifth would mean that a tab from the board's text got through and moved the columns.
    for (const std::string& line : events.sink.lines) {
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 4) << line;
    }
    // The record keeps the board's bytes; only the line is escaped.
    EXPECT_EQ(FieldBytes(events.devices[0].deviceName, ENET_NAME_LEN),
              "x\ty\nrecvfrom(-1) error\x1B[2J");
}

// Ten characters and twenty-six fill the two fields completely, leaving no room for a terminating
// zero. Reading them as C strings would run on into the neighbouring bytes of the record.
TEST_F(DiscoveryScanTest, FullWidthFieldsAreReadToTheirEndOnly) {
    transport.AddReply(
        100ms,
        Board{.serialNumber = "0123456789", .deviceName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}.Wire());
    Run();
    EXPECT_EQ(events.sink.lines,
              (Lines{"ZAQENET   \t\t0123456789\t00-0A-1B-2C-3D-4E\tABCDEFGHIJKLMNOPQRSTUVWXYZ"}));
}

TEST_F(DiscoveryScanTest, WorstCaseLineFitsTheLogUncut) {
    // Each of these bytes is escaped to four characters, the longest form a byte takes here. Type
    // 7 is not a known one, which selects the longer label.
    const std::string serial(10, '\n'), name(26, '\x01');
    transport.AddReply(100ms,
                       Board{.serialNumber = serial, .deviceType = 7, .deviceName = name}.Wire());
    Run();
    ASSERT_EQ(events.sink.lines.size(), 1u);
    // Label 11, two tabs, serial 10 x 4 = 40, tab, MAC 17, tab, name 26 x 4 = 104: 176 characters
    // in all. The log must take a line of that length without cutting it.
    EXPECT_EQ(events.sink.lines[0].size(), 11u + 2 + 40 + 1 + 17 + 1 + 104);
}

// Remaining time may stay level but must not rise, and the kept count must not fall. Comparing
// neighbours leaves the number and spacing of reports free, apart from needing at least two.
TEST_F(DiscoveryScanTest, ProgressCountsDownWithTheBoardsKept) {
    transport.AddReply(1500ms, Board{.serialNumber = "ONE", .deviceName = "Progress"}.Wire());
    Run();
    ASSERT_GE(events.progress.size(), 2u);
    for (std::size_t i = 1; i < events.progress.size(); ++i) {
        EXPECT_LE(events.progress[i].remaining, events.progress[i - 1].remaining);
        EXPECT_GE(events.progress[i].kept, events.progress[i - 1].kept);
    }
    EXPECT_EQ(events.progress.back().kept, 1u);
    EXPECT_EQ(events.progress.back().remaining, 0ms);
}

// OnBoardReply changes its argument: it gets the record as sent and leaves it in the form the scan
// keeps. Building the line again from the converted record must give the same text, so callers can
// use either.
TEST(OnBoardReply, ConvertsInPlaceAndMakesTheLine) {
    BoardRecord packet = Board{.serialNumber = "SN1", .deviceName = "Name"}.Wire();
    const std::string line = DiscoveryScan::OnBoardReply(packet);
    EXPECT_EQ(line, "ZAQENET   \t\tSN1\t00-0A-1B-2C-3D-4E\tName");
    EXPECT_EQ(ValueOf(packet.ipAddress), 0xC0A8000Au);
    EXPECT_EQ(ValueOf(packet.tcpPort), 10001);
    EXPECT_EQ(BoardLine::Text(packet), line);
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

// A board that answers with its own MAC (last byte n) and serial.
BoardRecord BoardReply(int n) {
    // The cast keeps the low eight bits, so n has to stay within 0 to 255 for MACs to be distinct.
    // 256 would give the same MAC as 0.
    return Board{.mac = testing::MacEndingIn(static_cast<std::uint8_t>(n)), .serialNumber = Serial(n)}
        .Wire();
}

// A target is an endpoint plus the interface to send through. The index picks the interface; the
// name is what replies and error lines are labelled with.
ScanTarget Via(unsigned index, const char* name) {
    return {{IPV4_LIMITED_BROADCAST, ENET_UDP_PORT}, index, name};
}

// Here options vary from test to test, so the scan is built inside Run and is gone when it
// returns. Clock, transport and events outlive it and hold the evidence to check.
class ScanRulesTest : public ::testing::Test {
protected:
    ScanResult Run(ScanOptions options) {
        DiscoveryScan scan{transport, clock, events, std::move(options)};
        return scan.RunDiscovery();
    }

    FakeClock clock;
    FakeTransport transport{clock};
    RecordingScanEvents events;
};

TEST_F(ScanRulesTest, OneRequestThroughEachTargetAndRepliesNamedByTheirInterface) {
    ScanOptions options;
    options.targets = {Via(2, "wlan0"), Via(3, "eth1")};
    transport.AddReply(10ms, BoardReply(1), {0x0A000005u, ENET_UDP_PORT}, 3);
    transport.AddReply(20ms, BoardReply(2), {0xC0A80105u, ENET_UDP_PORT}, 2);
    // Index 9 is not among the targets, so its name can come only from options.interfaces, filled
    // in just below. The reply is accepted even though no request went out that way.
    transport.AddReply(30ms, BoardReply(3), {0xC0A80106u, ENET_UDP_PORT}, 9);  // not a target
    NetworkInterface other;
    other.name = "eth9";
    other.index = 9;
    options.interfaces = {other};
    const ScanResult result = Run(options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.requestsSent, 2u);
    // Requests leave in the order of the target list, all to the same limited broadcast address;
    // the interface index is what tells them apart.
    EXPECT_EQ(transport.sentVia, (std::vector<unsigned>{2, 3}));
    EXPECT_EQ(transport.sentTo, (std::vector<Ipv4Endpoint>(2, {IPV4_LIMITED_BROADCAST, ENET_UDP_PORT})));
    ASSERT_EQ(events.replies.size(), 3u);
    EXPECT_EQ(events.replies[0].source.interfaceName, "eth1");
    EXPECT_EQ(events.replies[0].source.sender, 0x0A000005u);
    EXPECT_EQ(events.replies[1].source.interfaceName, "wlan0");
    EXPECT_EQ(events.replies[2].source.interfaceName, "eth9");
    EXPECT_EQ(events.replies[2].source.interfaceIndex, 9u);
}

// Replies in one wait and across waits, each named by its own interface whatever the reply
// before it came in on: the same one, another, an unknown one or none the system named.
TEST_F(ScanRulesTest, EachReplyIsNamedByItsOwnInterfaceWhateverCameBefore) {
    // One scripted reply: when it arrives, the interface index the system gives, and the name the
    // scan should report for it. An empty name is expected for index 0 and for an index found in
    // neither list.
    struct Heard {
        Duration at;
        unsigned index;
        const char* name;
    };
    // The order is the point of this table. It has the same interface twice running, a change of
    // interface, known to unnamed and back, and such changes both within one arrival time and
    // between two. A name carried over from the previous reply would show up in one of these
    // steps.
    const std::vector<Heard> heard = {
        {10ms, 3, "eth1"}, {10ms, 3, "eth1"}, {10ms, 2, "wlan0"}, {10ms, 0, ""},
        {20ms, 0, ""},     {20ms, 2, "wlan0"}, {30ms, 99, ""},   {40ms, 3, "eth1"},
        {40ms, 9, "eth9"}, {50ms, 9, "eth9"},
    };
    ScanOptions options;
    options.targets = {Via(2, "wlan0"), Via(3, "eth1")};
    NetworkInterface other;
    other.name = "eth9";
    other.index = 9;
    options.interfaces = {other};
    for (std::size_t i = 0; i < heard.size(); ++i) {
        transport.AddReply(heard[i].at, BoardReply(static_cast<int>(i) + 1),
                           {0x0A000001u + static_cast<Ipv4Address>(i), ENET_UDP_PORT},
                           heard[i].index);
    }
    Run(options);
    ASSERT_EQ(events.replies.size(), heard.size());
    for (std::size_t i = 0; i < heard.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events.replies[i].source.interfaceIndex, heard[i].index);
        EXPECT_EQ(events.replies[i].source.interfaceName, heard[i].name);
        EXPECT_EQ(events.replies[i].source.sender, 0x0A000001u + static_cast<Ipv4Address>(i));
    }
}

TEST_F(ScanRulesTest, AFailingInterfaceGetsALineAndTheOthersGoOn) {
    ScanOptions options;
    options.targets = {Via(2, "wlan0"), Via(3, "eth1")};
    // Just the send through index 2 fails. One request still left, so the status is 0 and the scan
    // listens for its whole window; the status is -1 when no request could leave, as in the
    // earlier test with sendError.
    transport.sendErrorVia[2] = ENETDOWN;
    transport.AddReply(10ms, BoardReply(1), {0x0A000005u, ENET_UDP_PORT}, 3);
    const ScanResult result = Run(options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.requestsSent, 1u);
    EXPECT_EQ(result.requestsFailed, 1u);
    // With named targets the line ends in the interface's name, so the user can see which one
    // failed.
    EXPECT_EQ(events.ShownNotes(), (Lines{"sendto(-1) error = Network is down (wlan0)"}));
    EXPECT_EQ(events.replies.size(), 1u);
    EXPECT_EQ(clock.Elapsed(), 5000ms);
}

// An empty target list is settled before the transport is opened, hence no open and no send, just
// one line and status -1.
TEST_F(ScanRulesTest, NoInterfaceThatCanBroadcastIsOneLineAndNoSocket) {
    ScanOptions options;
    options.targets.clear();
    const ScanResult result = Run(options);
    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(events.ShownNotes(), (Lines{NO_BROADCAST_INTERFACE_TEXT}));
    EXPECT_EQ(transport.opens, 0);
    EXPECT_TRUE(transport.sent.empty());
}

TEST_F(ScanRulesTest, RetriesAreSpreadOverTheFirstHalfOfTheWindow) {
    ScanOptions options;
    options.targets = {Via(2, "wlan0"), Via(3, "eth1")};
    // Three retries after the first request make four rounds, and two targets make eight
    // datagrams. Half of 5000 ms divided by 3 is about 833.3 ms, so the rounds fall at 0, 833,
    // 1666 and 2500 ms after truncation, leaving the second half of the window for late answers.
    options.retries = 3;
    // The board answers each request; only the first reply is a new board.
    for (Duration at : {5ms, 838ms, 1672ms, 2505ms}) transport.AddReply(at, BoardReply(1));
    const ScanResult result = Run(options);
    EXPECT_EQ(result.requestsSent, 8u);
    ASSERT_EQ(transport.sentAt.size(), 8u);
    const TimePoint start = transport.sentAt[0];
    std::vector<Duration> when;
    // Steps by two because each round sends through both targets at the same instant, so entries i
    // and i + 1 belong together.
    for (std::size_t i = 0; i < 8; i += 2) {
        EXPECT_EQ(transport.sentAt[i], transport.sentAt[i + 1]);  // every target at each round
        when.push_back(std::chrono::duration_cast<Duration>(transport.sentAt[i] - start));
    }
    EXPECT_EQ(when, (std::vector<Duration>{0ms, 833ms, 1666ms, 2500ms}));
    EXPECT_EQ(result.distinctBoards, 1u);
    EXPECT_EQ(events.replies.size(), 4u);
    EXPECT_EQ(clock.Elapsed(), 5000ms);
}

// Only new boards count towards expect. The repeat at 200 ms leaves the count at 1, so the third
// distinct board comes at 400 ms and the scan ends there, with the reply at 500 ms unread.
TEST_F(ScanRulesTest, ExpectEndsTheScanAtTheNthDistinctBoard) {
    ScanOptions options;
    options.expect = 3;
    transport.AddReply(100ms, BoardReply(1));
    transport.AddReply(200ms, BoardReply(1));  // heard again: not a new board
    transport.AddReply(300ms, BoardReply(2));
    transport.AddReply(400ms, BoardReply(3));
    transport.AddReply(500ms, BoardReply(4));
    const ScanResult result = Run(options);
    EXPECT_TRUE(result.stoppedEarly);
    EXPECT_EQ(result.distinctBoards, 3u);
    EXPECT_EQ(clock.Elapsed(), 400ms);
    EXPECT_EQ(transport.Pending(), 1u);

    // Fewer than expected: the whole window, every board still reported.
    FakeClock clock2;
    // A second network with its own clock and recorder is needed, since the fixture's clock
    // already stands at 400 ms and its events hold the first scan.
    FakeTransport short2{clock2};
    RecordingScanEvents events2;
    short2.AddReply(100ms, BoardReply(1));
    DiscoveryScan scan{short2, clock2, events2, ScanOptions{.expect = 2}};
    const ScanResult partial = scan.RunDiscovery();
    EXPECT_FALSE(partial.stoppedEarly);
    EXPECT_EQ(partial.distinctBoards, 1u);
    EXPECT_EQ(clock2.Elapsed(), 5000ms);
}

// The quiet period restarts at each new board: 100 ms sets the end at 400, and the board at 250 ms
// moves it to 550. The repeat at 500 ms does not move it to 800, so the scan ends at 550 ms and
// board 3 is not heard.
TEST_F(ScanRulesTest, QuietEndsTheScanOnceNoNewBoardCameForThatLong) {
    ScanOptions options;
    options.quiet = 300ms;
    transport.AddReply(100ms, BoardReply(1));
    transport.AddReply(250ms, BoardReply(2));
    transport.AddReply(500ms, BoardReply(1));  // a repeat does not keep the scan going
    transport.AddReply(900ms, BoardReply(3));  // too late
    const ScanResult result = Run(options);
    EXPECT_TRUE(result.stoppedEarly);
    EXPECT_EQ(clock.Elapsed(), 550ms);
    EXPECT_EQ(result.distinctBoards, 2u);

    // Before the first board, quiet does not count: the window bounds the wait.
    FakeClock clock2;
    FakeTransport silent{clock2};
    RecordingScanEvents events2;
    DiscoveryScan scan{silent, clock2, events2, ScanOptions{.quiet = 300ms}};
    EXPECT_FALSE(scan.RunDiscovery().stoppedEarly);
    EXPECT_EQ(clock2.Elapsed(), 5000ms);
}

// A lookup of board 2: boards 1, 3 and 4 answer around it, and a clone of it (its MAC, other
// bytes) at 450 ms. Only board 2 counts for the stop rules; every reply is reported.
TEST_F(ScanRulesTest, ALookupsStopRulesWaitForItsBoardAlone) {
    // One lookup case: the stop rules in force, whether the wanted board answers, and the expected
    // end time and counts. reported counts replies, heard counts MACs, so the clone adds to the
    // first but not to the second.
    struct Row {
        const char* name;
        std::size_t expect;
        std::optional<Duration> quiet;
        bool present;  // board 2 answers
        Duration elapsed;
        std::size_t reported;
        std::size_t heard;  // distinct MACs among the replies, counted or not
    };
    // For the quiet row, board 2 at 200 ms plus 300 ms gives 500 ms; replies at 100, 200, 400 and
    // 450 ms make four reported from three MACs. In the absent row the quiet period does not
    // begin, because boards 1, 3 and 4 are not the one looked for.
    const Row rows[] = {
        {"ExpectOneAtItsReply", 1, std::nullopt, true, 200ms, 2, 2},
        // Board 3 at 400 ms neither ends nor prolongs it; the clone at 450 ms is heard.
        {"QuietFromItsFirstReply", 0, 300ms, true, 500ms, 4, 3},
        {"NoRuleTheWholeWindow", 0, std::nullopt, true, 5000ms, 5, 4},
        {"AbsentTheWholeWindow", 1, 300ms, false, 5000ms, 3, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeClock rowClock;
        FakeTransport network{rowClock};
        RecordingScanEvents heard;
        network.AddReply(100ms, BoardReply(1));
        if (row.present) network.AddReply(200ms, BoardReply(2));
        network.AddReply(400ms, BoardReply(3));
        if (row.present) {
            network.AddReply(450ms,
                             Board{.mac = testing::MacEndingIn(2), .serialNumber = "CLONE"}.Wire());
        }
        network.AddReply(600ms, BoardReply(4));
        ScanOptions options;
        options.expect = row.expect;
        options.quiet = row.quiet;
        // Set in all rows, so distinctBoards can reach 1 at most: it counts the wanted MAC, while
        // boardsHeard counts the others too.
        options.lookingFor = testing::MacEndingIn(2);
        DiscoveryScan scan{network, rowClock, heard, options};
        const ScanResult result = scan.RunDiscovery();
        EXPECT_EQ(rowClock.Elapsed(), row.elapsed);
        EXPECT_EQ(result.stoppedEarly, row.elapsed < 5000ms);
        EXPECT_EQ(result.distinctBoards, row.present ? 1u : 0u);
        EXPECT_EQ(result.boardsHeard, row.heard);
        EXPECT_EQ(heard.replies.size(), row.reported);
    }
}

// Regression for lookups by MAC: past the kept bound the replies were not reported at all, so a
// board answering after 65,536 others was "not found".
TEST_F(ScanRulesTest, RepliesPastTheKeptBoundAreStillReported) {
    ScanOptions options;
    options.maxBoards = 2;
    for (int i = 1; i <= 4; ++i) transport.AddReply(Duration(10 * i), BoardReply(i));
    Run(options);
    ASSERT_EQ(events.replies.size(), 4u);
    // With a bound of 2 the second reply is the last one kept. Later replies still reach the event
    // with their full record and kept set to false, so a lookup can match on the MAC.
    EXPECT_TRUE(events.replies[1].kept);
    EXPECT_FALSE(events.replies[2].kept);
    EXPECT_EQ(events.replies[3].record.mac[5], 4);
    EXPECT_EQ(events.devices.size(), 2u);
}

TEST_F(ScanRulesTest, RepliesTheSystemDroppedAreSaidInOneLine) {
    // The transport reports a count of lost datagrams. The scan copies it into its result and says
    // it in one line, so a short list is not mistaken for the whole network.
    transport.droppedTotal = 17874;
    transport.AddReply(10ms, BoardReply(1));
    const ScanResult result = Run(ScanOptions{});
    EXPECT_EQ(result.droppedBySystem, 17874u);
    EXPECT_EQ(events.ShownNotes(),
              (Lines{"17874 replies were dropped by the system (receive buffer full)"}));
}

TEST_F(ScanRulesTest, ABurstArrivesInBatchesAndEveryReplyIsHandled) {
    ScanOptions options;
    options.batchSize = 100;
    // The remainder keeps the MAC byte within 0 to 249, so 250 boards answer four times each. All
    // 1000 replies wait at 10 ms and are taken as ten full batches of 100.
    for (int i = 0; i < 1000; ++i) transport.AddReply(10ms, BoardReply(i % 250));
    const ScanResult result = Run(options);
    EXPECT_EQ(events.replies.size(), 1000u);
    EXPECT_EQ(result.distinctBoards, 250u);
    EXPECT_EQ(transport.batches, (std::vector<std::size_t>(10, 100)));
}

}  // namespace
}  // namespace quorvane
