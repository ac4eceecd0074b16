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
#include "protocol/DiscoveryScan.h"
#include "protocol/TextField.h"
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

// Drives the discovery scan against a fake network and a fake clock, so five seconds of listening
// take no real time and each wait can be counted. A test queues replies, datagrams or errors with
// the time at which they arrive, runs the scan, and then examines three records: what the
// transport was asked to do, how the clock moved, and what the events object was told. Waits are
// receive calls that may bring a datagram, while sleeps are the pauses after an error; many tests
// depend on that difference. Cancelling is done from hooks inside the fakes, on the same thread.
std::string Serial(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "SN%05d", n);
    return text;
}

// Each test gets new fakes and a scan with default options. Tests that need another window or
// bound make their own scan on the same fakes.
class DiscoveryScanTest : public ::testing::Test {
protected:
    ScanResult Run() { return scan.RunDiscovery(); }

    FakeClock clock;
    FakeTransport transport{clock};
    RecordingScanEvents events;
    ScanOptions options;
    // Declared last because it is built from the members above, which have to exist before it and
    // outlive it.
    DiscoveryScan scan{transport, clock, events, options};
};

TEST_F(DiscoveryScanTest, NoDeviceMeansFiveOneSecondWaitsAndNoErrorLine) {
    const ScanResult result = Run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.devicesKept, 0u);
    EXPECT_FALSE(result.cancelled);
    // The window of five seconds is split into waits of one second, and a wait that brings nothing
    // is followed by the next without a message.
    EXPECT_EQ(transport.waits, (std::vector<Duration>(5, 1000ms)));
    EXPECT_EQ(clock.Elapsed(), 5000ms);
    // Running out of time is not an error: the pause that follows a socket error must not follow
    // an empty wait.
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_TRUE(events.ShownNotes().empty());
    EXPECT_TRUE(events.sink.lines.empty());
    EXPECT_EQ(transport.opens, 1);
    EXPECT_EQ(transport.closes, 1);
    ASSERT_FALSE(events.progress.empty());
    EXPECT_EQ(events.progress.back().remaining, 0ms);
}

TEST_F(DiscoveryScanTest, SendsOneDiscoveryRequestToTheLimitedBroadcast) {
    Run();
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0], Bytes(MakeDiscoveryRequest()));
    ASSERT_EQ(transport.sentTo.size(), 1u);
    EXPECT_EQ(transport.sentTo[0], (Ipv4Endpoint{0xFFFFFFFF, 10004}));
}

TEST_F(DiscoveryScanTest, WritesTheThreadNoteAtLevelZeroOnly) {
    Run();
    ASSERT_FALSE(events.logs.empty());
    EXPECT_EQ(events.logs[0].level, LogLevel::Note);
    // The scan runs on the thread that calls it, so the test's own thread number is the one
    // expected in the text.
    const std::string expected =
        "Thread(" + std::to_string(::syscall(SYS_gettid)) + "): Sending discovery request!";
    EXPECT_EQ(events.logs[0].text, expected);
    EXPECT_TRUE(events.sink.lines.empty());  // hidden at threshold Shown
}

// Regression: the scan made five receive attempts and so kept at most five replies; on a large
// network the sixth board and every one after it went missing.
TEST_F(DiscoveryScanTest, KeepsAll300RepliesAndListensForTheWholeWindow) {
    // The division makes three bursts of 100 replies: 0 to 99 arrive together, then 100 to 199,
    // then 200 to 299.
    for (int i = 0; i < 300; ++i)
        transport.AddReply(50ms + Duration(i / 100),
                           Board{.serialNumber = Serial(i), .deviceName = "Board"}.Wire());
    const ScanResult result = Run();
    EXPECT_EQ(result.devicesKept, 300u);
    EXPECT_EQ(result.devicesNotKept, 0u);
    ASSERT_EQ(events.devices.size(), 300u);
    for (int i = 0; i < 300; ++i) {
        // Comparing each serial number with its position shows that none was lost, doubled or
        // moved, which the count alone would not.
        EXPECT_EQ(FieldBytes(events.devices[i].serialNumber, ENET_SERIAL_LEN), Serial(i));
    }
    EXPECT_EQ(events.sink.lines.size(), 300u);
    EXPECT_TRUE(events.ShownNotes().empty());
    // Replies do not end the scan early and do not extend it either.
    EXPECT_EQ(clock.Elapsed(), 5000ms);
    EXPECT_EQ(transport.Pending(), 0u);
}

TEST_F(DiscoveryScanTest, ReplyInsideTheWindowIsKeptOneAfterItIsNotRead) {
    // The two replies lie one millisecond on either side of the end at 5000 ms, and the count of
    // pending ones shows that the second was left in the queue, not read and dropped.
    transport.AddReply(4999ms, Board{.serialNumber = "LATE", .deviceName = "in time"}.Wire());
    transport.AddReply(5001ms, Board{.serialNumber = "LATER", .deviceName = "too late"}.Wire());
    Run();
    ASSERT_EQ(events.devices.size(), 1u);
    EXPECT_EQ(FieldBytes(events.devices[0].serialNumber, ENET_SERIAL_LEN), "LATE");
    EXPECT_EQ(transport.Pending(), 1u);
    EXPECT_EQ(clock.Elapsed(), 5000ms);
}

TEST_F(DiscoveryScanTest, EachWaitIsAtMostOneSecondAndEndsAtTheWindow) {
    // After two full seconds 500 ms are left, so the third wait is shortened; a third full second
    // would overrun the window.
    DiscoveryScan shortScan{transport, clock, events, ScanOptions{.window = 2500ms}};
    shortScan.RunDiscovery();
    EXPECT_EQ(transport.waits, (std::vector<Duration>{1000ms, 1000ms, 500ms}));
}

TEST_F(DiscoveryScanTest, ReplyIsKeptInReceivedFormWithItsLine) {
    transport.AddReply(100ms, Board{.serialNumber = "SN00042", .deviceName = "Lab board"}.Wire());
    Run();
    ASSERT_EQ(events.devices.size(), 1u);
    const EnetPacket& r = events.devices[0];
    EXPECT_EQ(ValueOf(r.deviceType), 201u);
    // The board sends its numbers in network order and the kept record has them in host order: C0
    // A8 00 0A is 192.168.0.10.
    EXPECT_EQ(ValueOf(r.ipAddress), 0xC0A8000Au);
    EXPECT_EQ(ValueOf(r.subnetMask), 0xFFFFFF00u);
    EXPECT_EQ(ValueOf(r.gateway), 0xC0A80001u);
    EXPECT_EQ(ValueOf(r.tcpPort), 10001);
    EXPECT_EQ(ValueOf(r.baudCode), 3);
    // The label keeps its padding, followed by two tabs; the three fields after it are separated
    // by one tab each.
    EXPECT_EQ(events.sink.lines, (Lines{"ZAQENET   \t\tSN00042\t00-0A-1B-2C-3D-4E\tLab board"}));
    // The number handed over with the line is 0, the position of this record in the list of
    // devices.
    EXPECT_EQ(events.sink.boards, (std::vector<std::optional<int>>{0}));
}

TEST_F(DiscoveryScanTest, BoardThatAnswersTwiceIsListedTwice) {
    // The two replies are equal in every byte, so nothing in the scan may drop a reply for looking
    // like an earlier one.
    const EnetPacket reply = Board{.serialNumber = "TWICE", .deviceName = "Echo"}.Wire();
    transport.AddReply(100ms, reply);
    transport.AddReply(200ms, reply);
    Run();
    EXPECT_EQ(events.devices.size(), 2u);
    EXPECT_EQ(events.sink.lines.size(), 2u);
    EXPECT_EQ(events.sink.lines[0], events.sink.lines[1]);
}

TEST_F(DiscoveryScanTest, UnknownTypeIsLabelledAndKept) {
    // 201 in the wrong order
    transport.AddReply(
        100ms,
        Board{.serialNumber = "ODD", .deviceType = 0xC9000000, .deviceName = "Other"}.Wire());
    Run();
    ASSERT_EQ(events.devices.size(), 1u);
    // The byte C9 is 201, but here it is the highest byte of the number and not the lowest. The
    // scan keeps the value as it came and does not try the other order, so only the label says
    // that the type is unknown.
    EXPECT_EQ(ValueOf(events.devices[0].deviceType), 0xC9000000u);
    EXPECT_EQ(events.sink.lines, (Lines{"Unknown    \t\tODD\t00-0A-1B-2C-3D-4E\tOther"}));
}

// Regression: a 117-byte read of a 118-byte datagram came back as 117 and was taken for a reply.
TEST_F(DiscoveryScanTest, OversizedDatagramIsAnErrorLineWithoutPause) {
    std::vector<std::uint8_t> oversized =
        Board{.serialNumber = "BIG", .deviceName = "Not a reply"}.WireBytes();
    // One byte more than a reply makes 118, the smallest datagram that is too long.
    oversized.push_back(0);
    transport.AddDatagram(100ms, oversized);
    Run();
    EXPECT_TRUE(events.devices.empty());
    // The result is shown as -1, like a failed receive, and the text is the system's message for
    // EMSGSIZE.
    EXPECT_EQ(events.ShownNotes(), (Lines{"recvfrom(-1) error = Message too long"}));
    // The socket itself still works after such a datagram, so the scan goes straight on listening.
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_EQ(clock.Elapsed(), 5000ms);
}

TEST_F(DiscoveryScanTest, ShortDatagramIsNotAReplyAndCausesNoPause) {
    std::vector<std::uint8_t> shortOne =
        Board{.serialNumber = "SHORT", .deviceName = "x"}.WireBytes();
    // 60 of the 117 bytes are left, which includes a readable start of a record; the length alone
    // has to rule it out.
    shortOne.resize(60);
    transport.AddDatagram(100ms, shortOne);
    Run();
    EXPECT_TRUE(events.devices.empty());
    EXPECT_TRUE(clock.sleeps.empty());
    // A line about the short datagram is allowed but not required. If there is one, it has to
    // begin with the number of bytes received.
    EXPECT_LE(events.ShownNotes().size(), 1u);
    for (const std::string& note : events.ShownNotes()) {
        EXPECT_EQ(note.rfind("recvfrom(60) error = ", 0), 0u) << note;
    }
}

// A datagram loop that gives up on a bad datagram (return instead of continue) loses the good one
// queued behind it.
TEST_F(DiscoveryScanTest, BadDatagramsFollowedByAGoodOneInOneBurstAreAllHandled) {
    // One datagram is a byte too long and the other too short. All four arrive at 100 ms, with the
    // valid reply in third place, so the scan has to get past two bad ones to reach it and then
    // handle one more.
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
    // Three lines are certain, two for the long datagrams and one for the board; the short one may
    // add a fourth.
    ASSERT_GE(lines.size(), 3u);
    // The first and the last line belong to the first and the last datagram, so the log follows
    // the order of arrival.
    EXPECT_EQ(lines.front(), "recvfrom(-1) error = Message too long");
    EXPECT_EQ(lines.back(), "recvfrom(-1) error = Message too long");
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "ZAQENET   \t\tGOOD\t00-0A-1B-2C-3D-4E\tAfter the bad ones"),
              1);
}

TEST_F(DiscoveryScanTest, SocketErrorIsLoggedAndPausesOneSecond) {
    // The error comes at 200 ms and the pause lasts until 1200 ms, so the reply at 1500 ms falls
    // into a later wait and shows that the scan took up listening again.
    transport.AddError(200ms, ECONNREFUSED);
    transport.AddReply(1500ms, Board{.serialNumber = "AFTER", .deviceName = "Still read"}.Wire());
    const ScanResult result = Run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(events.ShownNotes(), (Lines{"recvfrom(-1) error = Connection refused"}));
    EXPECT_EQ(clock.sleeps, (std::vector<Duration>{1000ms}));
    ASSERT_EQ(events.devices.size(), 1u);
    EXPECT_EQ(FieldBytes(events.devices[0].serialNumber, ENET_SERIAL_LEN), "AFTER");
}

TEST_F(DiscoveryScanTest, SendFailureIsLoggedAndTheScanListensOn) {
    // A failed request does not end the scan: a reply that arrives anyway is kept, and the window
    // is still used to its end.
    transport.sendError = ENETUNREACH;
    transport.AddReply(300ms, Board{.serialNumber = "STILL", .deviceName = "Heard"}.Wire());
    const ScanResult result = Run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(events.ShownNotes(), (Lines{"sendto(-1) error = Network is unreachable"}));
    EXPECT_EQ(events.devices.size(), 1u);
    EXPECT_EQ(clock.Elapsed(), 5000ms);
}

// One step of opening the transport that fails, with the message in two forms. They differ where
// the message ends in a line end, which the log does not show.
struct SetupRow {
    const char* name;
    SetupFailure failure;
    const char* text;   // as the scan reports it
    const char* shown;  // as the log shows it
    friend std::ostream& operator<<(std::ostream& os, const SetupRow& row) {
        return os << row.name;
    }
};

// DiscoveryScanTest is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in the base class a second time.
class DiscoveryScanSetup : public DiscoveryScanTest,
                           public ::testing::WithParamInterface<SetupRow> {};

TEST_P(DiscoveryScanSetup, FailureGivesItsLineAndStatusMinusOne) {
    transport.openFailure = GetParam().failure;
    const ScanResult result = Run();
    // A status of -1 is for a scan that could not start; errors while sending or receiving leave
    // the status at 0.
    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(events.ShownNotes(), (Lines{GetParam().text}));
    EXPECT_EQ(events.sink.lines, (Lines{GetParam().shown}));
    // Without an open transport the scan must neither send its request nor wait for replies.
    EXPECT_TRUE(transport.sent.empty());
    EXPECT_TRUE(transport.waits.empty());
}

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
    // The request to stop comes before the run and has to be remembered; a scan that reset it on
    // starting would wait for the whole window.
    scan.Cancel();
    const ScanResult result = Run();
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(transport.waits.empty());
    EXPECT_TRUE(events.devices.empty());
    // A cancelled scan still closes its transport, and does so exactly once.
    EXPECT_EQ(transport.closes, 1);
}

TEST_F(DiscoveryScanTest, CancelDuringAWaitEndsTheScanThere) {
    transport.AddReply(100ms, Board{.serialNumber = "FIRST", .deviceName = "Read"}.Wire());
    transport.AddReply(4000ms, Board{.serialNumber = "LATER", .deviceName = "Never read"}.Wire());
    // The first wait returns the reply at 100 ms, the second runs out a second later, and the
    // third is the one in which the scan is cancelled, well before the reply at 4000 ms.
    transport.onReceive = [this](int call) {
        if (call == 2) scan.Cancel();
    };
    const ScanResult result = Run();
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(transport.waits.size(), 3u);
    EXPECT_EQ(events.devices.size(), 1u);
    // The second reply is still in the queue, so the scan did not read on after it was cancelled.
    EXPECT_EQ(transport.Pending(), 1u);
    EXPECT_EQ(transport.closes, 1);
}

TEST_F(DiscoveryScanTest, CancelDuringTheErrorPauseEndsItAtOnce) {
    transport.AddError(100ms, EIO);
    // The hook runs as the pause begins, so the cancel arrives while the scan is asking to sleep.
    clock.onSleep = [this](Duration) { scan.Cancel(); };
    const ScanResult result = Run();
    EXPECT_TRUE(result.cancelled);
    // The clock still shows the moment of the error; a pause that ran its course would have taken
    // it to 1100 ms.
    EXPECT_EQ(clock.Elapsed(), 100ms);
    EXPECT_EQ(transport.waits.size(), 1u);
}

// Regression: a transport cancelled by its owner answers every Receive at once with Cancelled;
// the scan went round its loop without waiting until the window closed, which on a fake clock is
// never.
TEST_F(DiscoveryScanTest, TransportCancelledByItsOwnerEndsTheScan) {
    // This cancels the transport and not the scan, so the scan can only learn of it from the
    // transport's answer.
    transport.Cancel();
    transport.onReceive = [this](int call) {
        if (call == 1000) scan.Cancel();  // keeps a failing run from spinning forever
    };
    const ScanResult result = Run();
    // The scan may notice before its first wait or from the answer to it, but it must not ask
    // again.
    EXPECT_LE(transport.waits.size(), 1u);
    EXPECT_TRUE(result.cancelled);
}

TEST_F(DiscoveryScanTest, RepliesPastTheBoundAreCountedInOneLine) {
    DiscoveryScan bounded{transport, clock, events, ScanOptions{.maxDevices = 3}};
    // With room for three, serials 0 to 2 are kept and 3 and 4 are only counted. Both are still
    // read, and they share one message at the end instead of having one each.
    for (int i = 0; i < 5; ++i)
        transport.AddReply(100ms, Board{.serialNumber = Serial(i), .deviceName = "Bounded"}.Wire());
    const ScanResult result = bounded.RunDiscovery();
    EXPECT_EQ(result.devicesKept, 3u);
    EXPECT_EQ(result.devicesNotKept, 2u);
    ASSERT_EQ(events.devices.size(), 3u);
    // The third record kept is the third that arrived, so a full list turns new replies away and
    // does not push out old ones.
    EXPECT_EQ(FieldBytes(events.devices[2].serialNumber, ENET_SERIAL_LEN), Serial(2));
    EXPECT_EQ(events.ShownNotes(),
              (Lines{"2 further replies were not kept: the list holds at most 3 devices"}));
}

TEST_F(DiscoveryScanTest, DefaultBoundHoldsAtLeast65536Boards) {
    // A lower limit and not an exact value, so the default may grow without a change here.
    EXPECT_GE(ScanOptions{}.maxDevices, 65536u);
}

// Regression: a board's name holding CR or LF split its log line and could forge whole lines;
// a tab shifted the columns.
TEST_F(DiscoveryScanTest, HostileTextFieldsStayOnTheirBoardsLine) {
    transport.AddReply(
        100ms, Board{.serialNumber = "AB\r\nC\tD", .deviceName = "x\ty\nrecvfrom(-1) error\x1B[2J"}
                   .Wire());
    transport.AddReply(100ms,
                       Board{.serialNumber = "\\x0A", .deviceName = "M\xFCller\x85\x7F"}.Wire());
    Run();
    ASSERT_EQ(events.devices.size(), 2u);
    // Control bytes become a backslash, x and two digits, so a line end shows as \x0A. A backslash
    // sent by the board is doubled, which keeps a serial number that spells \x0A apart from a real
    // line end. The letter FC is printable and becomes UTF-8, while 85 and 7F are control bytes
    // and are escaped.
    EXPECT_EQ(events.sink.lines,
              (Lines{"ZAQENET   \t\tAB\\x0D\\x0AC\\x09D\t00-0A-1B-2C-3D-4E\t"
                     "x\\x09y\\x0Arecvfrom(-1) error\\x1B[2J",
                     "ZAQENET   \t\t\\\\x0A\t00-0A-1B-2C-3D-4E\tM\xC3\xBCller\\x85\\x7F"}));
    // Two tabs follow the label, one the serial number and one the hardware address. A fifth would
    // mean that a board's own tab got through and shifted the columns.
    for (const std::string& line : events.sink.lines) {
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 4) << line;
    }
    // The record keeps the board's bytes; only the line is escaped.
    EXPECT_EQ(FieldBytes(events.devices[0].deviceName, ENET_NAME_LEN),
              "x\ty\nrecvfrom(-1) error\x1B[2J");
}

TEST_F(DiscoveryScanTest, FullWidthFieldsAreReadToTheirEndOnly) {
    // 10 and 26 characters fill their fields completely and leave no room for a closing zero, so
    // reading has to stop at the width of the field or it would run into the bytes that follow.
    transport.AddReply(
        100ms,
        Board{.serialNumber = "0123456789", .deviceName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}.Wire());
    Run();
    EXPECT_EQ(events.sink.lines,
              (Lines{"ZAQENET   \t\t0123456789\t00-0A-1B-2C-3D-4E\tABCDEFGHIJKLMNOPQRSTUVWXYZ"}));
}

TEST_F(DiscoveryScanTest, WorstCaseLineFitsTheLogUncut) {
    // Each control byte takes four characters once it is escaped, so 10 bytes grow to 40 and 26
    // bytes to 104. Type 7 adds the longer label.
    const std::string serial(10, '\n'), name(26, '\x01');
    transport.AddReply(100ms,
                       Board{.serialNumber = serial, .deviceType = 7, .deviceName = name}.Wire());
    Run();
    ASSERT_EQ(events.sink.lines.size(), 1u);
    // Label, two tabs, serial number, tab, hardware address, tab and name: 176 characters in all.
    EXPECT_EQ(events.sink.lines[0].size(), 11u + 2 + 40 + 1 + 17 + 1 + 104);
}

TEST_F(DiscoveryScanTest, ProgressCountsDownWithTheDevicesKept) {
    transport.AddReply(1500ms, Board{.serialNumber = "ONE", .deviceName = "Progress"}.Wire());
    Run();
    // With fewer than two reports the loop below would compare nothing and pass.
    ASSERT_GE(events.progress.size(), 2u);
    for (std::size_t i = 1; i < events.progress.size(); ++i) {
        // Equal neighbours are allowed, because a report may follow a new device without any time
        // having passed; only a step backwards is wrong.
        EXPECT_LE(events.progress[i].remaining, events.progress[i - 1].remaining);
        EXPECT_GE(events.progress[i].kept, events.progress[i - 1].kept);
    }
    EXPECT_EQ(events.progress.back().kept, 1u);
    EXPECT_EQ(events.progress.back().remaining, 0ms);
}

// The packet is changed by the call: it goes in as received and comes out in host order, ready to
// be kept.
TEST(OnDeviceReply, ConvertsInPlaceAndMakesTheLine) {
    EnetPacket packet = Board{.serialNumber = "SN1", .deviceName = "Name"}.Wire();
    const std::string line = DiscoveryScan::OnDeviceReply(packet);
    EXPECT_EQ(line, "ZAQENET   \t\tSN1\t00-0A-1B-2C-3D-4E\tName");
    EXPECT_EQ(ValueOf(packet.ipAddress), 0xC0A8000Au);
    EXPECT_EQ(ValueOf(packet.tcpPort), 10001);
    // DeviceLine takes a record that is already converted, so it can make the same line again
    // later from what was kept.
    EXPECT_EQ(DiscoveryScan::DeviceLine(packet), line);
}

}  // namespace
}  // namespace quorvane
