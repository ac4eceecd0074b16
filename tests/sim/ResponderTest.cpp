// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <set>

#include "SimTestSupport.h"
#include "core/wire/TextField.h"
#include "sim/BoardGenerator.h"
#include "sim/Responder.h"
#include "support/Board.h"
#include "support/Bytes.h"

namespace quorvane::sim {
namespace {

using namespace std::chrono_literals;
using testing::Board;
using testing::DiscoveryRequest;
using testing::MacOf;
using testing::Replies;
using testing::SameBoard;
using testing::Slice;
using testing::SliceText;
using testing::ValueOf;

// Drives the simulator's responder without a socket or a running clock: HandleDatagram takes a
// datagram, its sender and a time, and returns the datagrams to send, each with its target and
// send time, plus a note. A discovery request is answered from the board set, shaped by the reply
// mode and the configured faults. A configuration command takes another path: it is held until its
// delay has passed, NextApply tells when the earliest is due, and ApplyDue changes the board. A
// test must therefore call ApplyDue before it can expect new settings in a record or a reply.
constexpr Ipv4Endpoint SCANNER{0xC0000201u, 40000};  // 192.0.2.1:40000
constexpr Ipv4Address ANY = 0;
// A fixed start lets expected times be compared exactly. It is an hour past the epoch, so a send
// time left at its default value would not pass for T0.
const TimePoint T0 = TimePoint{} + 1h;

// count generated boards; every second one is of an unknown type.
Responder MakeResponder(std::size_t count, ResponderSettings settings = {}) {
    // Generation has to be repeatable: the test with a stranger's MAC compares the replies of two
    // responders made by separate calls.
    return Responder(BoardSet(GenerateBoards(count, 2)), settings);
}

TEST(Responder, AnswersADiscoveryWithOneReplyPerBoardToTheSender) {
    Responder responder = MakeResponder(3);
    const Response r = responder.HandleDatagram(DiscoveryRequest(), SCANNER, T0);

    // ASSERT rather than EXPECT, since the loop below indexes the datagrams and would run past the
    // end of a shorter list.
    ASSERT_EQ(r.datagrams.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const Outgoing& d = r.datagrams[i];
        // The size is settled first because the header comparison here and the slices further down
        // read at fixed offsets.
        ASSERT_EQ(d.bytes.size(), ENET_PACKET_SIZE);
        EXPECT_EQ(d.to, SCANNER);
        // The default settings add no delay, so a reply is due at the moment the request came in.
        EXPECT_EQ(d.sendAt, T0);
        // "KWPT", command 4 big-endian, operation 1: never mistaken for a request.
        const std::uint8_t head[] = {'K', 'W', 'P', 'T', 0x00, 0x04, ENET_OP_REPLY, 0x00};
        EXPECT_TRUE(std::equal(std::begin(head), std::end(head), d.bytes.begin())) << i;
    }
    // Each reply carries its board's record, in board order.
    const std::vector<BoardRecord> replies = Replies(r.datagrams);
    ASSERT_EQ(replies.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(SameBoard(replies[i], responder.Boards().Board(i).record)) << i;
    }
    // Numbers big-endian at their offsets: board 1 is 10.0.0.1, TCP port 4001, baud code 0,
    // type 201; board 2 is of type 202 with baud code 1.
    const std::vector<std::uint8_t>& first = r.datagrams[0].bytes;
    // Slice takes both ends as inclusive: 24 to 27 is four bytes, 0A 00 00 01, which is 10.0.0.1.
    EXPECT_EQ(Slice(first, 24, 27), (std::vector<std::uint8_t>{0x0A, 0x00, 0x00, 0x01}));
    EXPECT_EQ(Slice(first, 52, 55), (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0xC9}));
    // The port is the first two bytes: 0x0FA1 is 15 * 256 + 161 = 4001. Written little-endian it
    // would start A1 0F and fail here.
    EXPECT_EQ(Slice(first, 83, 86), (std::vector<std::uint8_t>{0x0F, 0xA1, 0x00, 0x00}));
    EXPECT_EQ(SliceText(first, 14, 23), "QV00000001");
    // Index 1 is the second board, the first one that MakeResponder's "every second" rule turns
    // into an unknown type.
    EXPECT_EQ(ValueOf(replies[1].deviceType), SIM_UNKNOWN_TYPE);
    EXPECT_EQ(ValueOf(replies[1].baudCode), 1);
}

// A scanner may repeat its request, so the responder must not remember whom it has answered. Even
// the same sender at the same time gets the full set again.
TEST(Responder, AnswersEveryRequestAgain) {
    Responder responder = MakeResponder(2);
    EXPECT_EQ(responder.HandleDatagram(DiscoveryRequest(), SCANNER, T0).datagrams.size(), 2u);
    EXPECT_EQ(responder.HandleDatagram(DiscoveryRequest(), SCANNER, T0).datagrams.size(), 2u);
}

// One case of where a broadcast reply goes. The stream operator makes a failing case print its
// name instead of the raw bytes of the struct.
struct BroadcastRow {
    const char* name;
    Ipv4Address bound;
    Ipv4Address sender;
    Ipv4Address expected;
    friend std::ostream& operator<<(std::ostream& os, const BroadcastRow& row) {
        return os << row.name;
    }
};

class BroadcastReply : public ::testing::TestWithParam<BroadcastRow> {};

TEST_P(BroadcastReply, GoesToTheBroadcastAddressAtTheSendersPort) {
    const BroadcastRow& row = GetParam();
    ResponderSettings settings;
    settings.replyMode = ReplyMode::Broadcast;
    settings.bindAddress = row.bound;
    Responder responder(BoardSet(GenerateBoards(2, 0)), settings);
    // The port differs from SCANNER's 40000, so a reply sent to a fixed port instead of the
    // sender's own would be noticed.
    const Response r = responder.HandleDatagram(DiscoveryRequest(), {row.sender, 51234}, T0);
    ASSERT_EQ(r.datagrams.size(), 2u);
    for (const Outgoing& d : r.datagrams) {
        EXPECT_EQ(d.to.address, row.expected);
        EXPECT_EQ(d.to.port, 51234);
    }
}

// Bound to loopback, or asked over loopback, a broadcast reply stays on this machine.
INSTANTIATE_TEST_SUITE_P(
    Destinations, BroadcastReply,
    ::testing::Values(BroadcastRow{"AnyAddressLan", ANY, 0xC0000201u, 0xFFFFFFFFu},
                      BroadcastRow{"UnicastBindLan", 0xC0000202u, 0xC0000201u, 0xFFFFFFFFu},
                      BroadcastRow{"LoopbackBind", 0x7F000001u, 0x7F000001u, 0x7FFFFFFFu},
                      BroadcastRow{"OtherLoopbackBind", 0x7F000005u, 0x7F000001u, 0x7FFFFFFFu},
                      BroadcastRow{"AnyAddressLoopbackSender", ANY, 0x7F000001u, 0x7FFFFFFFu}),
    [](const auto& info) { return std::string(info.param.name); });

// One datagram that must be passed over. The cases cover wrong sizes, a wrong magic, a wrong
// command number and an operation other than a request.
struct IgnoredRow {
    const char* name;
    std::vector<std::uint8_t> datagram;
    friend std::ostream& operator<<(std::ostream& os, const IgnoredRow& row) {
        return os << row.name;
    }
};

// Starts from a valid request and changes a single byte, so a refusal can only be due to that
// byte. The offset must lie inside the request, as the index is not checked.
std::vector<std::uint8_t> Altered(std::size_t offset, std::uint8_t value) {
    std::vector<std::uint8_t> d = DiscoveryRequest();
    d[offset] = value;
    return d;
}

class IgnoredDatagram : public ::testing::TestWithParam<IgnoredRow> {};

// Three things together show that the datagram had no effect: no reply, a note that says so, and
// no command waiting to be applied.
TEST_P(IgnoredDatagram, GetsNoAnswerAndChangesNothing) {
    Responder responder = MakeResponder(3);
    const Response r = responder.HandleDatagram(GetParam().datagram, SCANNER, T0);
    EXPECT_TRUE(r.datagrams.empty());
    EXPECT_NE(r.note.find("ignored"), std::string::npos) << r.note;
    EXPECT_FALSE(responder.NextApply().has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Datagrams, IgnoredDatagram,
    ::testing::Values(
        IgnoredRow{"Empty", {}}, IgnoredRow{"OneShort", std::vector<std::uint8_t>(116, 0)},
        IgnoredRow{"RequestPlusOneByte",
                   [] {
                       // The bytes of a valid request are all there, followed by one more. The
                       // length has to match exactly; a valid beginning is not enough.
                       auto d = DiscoveryRequest();
                       d.push_back(0);
                       return d;
                   }()},
        IgnoredRow{"WrongMagic", Altered(0, 'X')}, IgnoredRow{"CommandFive", Altered(5, 5)},
        IgnoredRow{"CommandLittleEndian",
                   [] {
                       // Bytes 4 and 5 become 04 00. That is 4 when read little-endian but 1024 in
                       // the big-endian order of the protocol, so it must not count as command 4.
                       auto d = Altered(5, 0);
                       d[4] = 4;
                       return d;
                   }()},
        // A simulator's own reply, or another's, must never start an exchange of replies.
        IgnoredRow{"AReply", Altered(6, ENET_OP_REPLY)},
        IgnoredRow{"UnknownOperation", Altered(6, 3)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Responder, AppliesAConfigurationToTheNamedBoardAfterTheDelay) {
    ResponderSettings settings;
    settings.applyDelay = 1000ms;
    Responder responder = MakeResponder(3, settings);
    // A copy, not a reference: the responder changes its own record later, and the old values are
    // needed for comparison after that.
    const BoardRecord before = responder.Boards().Board(1).record;
    const std::string name(26, 'N');  // fills the field: no NUL
    const Board wanted{.mac = MacOf(before),
                       .ipAddress = 0xC0A80132u,
                       .subnetMask = 0xFFFFFF00u,
                       .gateway = 0xC0A80101u,
                       .dhcp = 1,
                       .deviceName = name,
                       .tcpPort = 515,
                       .baudCode = 6};
    const Response r = responder.HandleDatagram(wanted.ConfigureCommandBytes(), SCANNER, T0);
    EXPECT_TRUE(r.datagrams.empty());  // a board sends nothing back to a command
    // The delay counts from the time passed to HandleDatagram, so the command falls due at T0 +
    // 1000ms.
    ASSERT_EQ(responder.NextApply(), T0 + 1000ms);

    // One millisecond early must change nothing, and the command must stay queued for the later
    // call.
    EXPECT_TRUE(responder.ApplyDue(T0 + 999ms).empty());
    EXPECT_TRUE(SameBoard(responder.Boards().Board(1).record, before));
    // A scan before the delay still sees the old settings.
    const BoardRecord early =
        Replies(responder.HandleDatagram(DiscoveryRequest(), SCANNER, T0 + 999ms).datagrams)[1];
    EXPECT_EQ(ValueOf(early.ipAddress), ValueOf(before.ipAddress));

    // The due time itself counts as due. The result has one entry for the one command applied, and
    // the queue is empty afterwards.
    EXPECT_EQ(responder.ApplyDue(T0 + 1000ms).size(), 1u);
    EXPECT_FALSE(responder.NextApply().has_value());
    const BoardRecord after =
        Replies(responder.HandleDatagram(DiscoveryRequest(), SCANNER, T0 + 1001ms).datagrams)[1];
    // These values come from a fresh reply and not from the stored record, so the bytes sent out
    // must follow the changed settings too.
    EXPECT_EQ(ValueOf(after.ipAddress), 0xC0A80132u);
    EXPECT_EQ(ValueOf(after.subnetMask), 0xFFFFFF00u);
    EXPECT_EQ(ValueOf(after.gateway), 0xC0A80101u);
    EXPECT_EQ(ValueOf(after.dhcp), 1);
    // The 26 characters leave no room for a NUL, so the field has to be read by its length.
    // Reading it as a C string would run on into the port.
    EXPECT_EQ(FieldBytes(after.deviceName, ENET_NAME_LEN), name);
    EXPECT_EQ(ValueOf(after.tcpPort), 515);
    EXPECT_EQ(ValueOf(after.baudCode), 6);
    // What a command does not carry stays as it was.
    EXPECT_EQ(FieldBytes(after.serialNumber, 10), FieldBytes(before.serialNumber, 10));
    EXPECT_EQ(FieldBytes(after.firmwareVersion, 5), FieldBytes(before.firmwareVersion, 5));
    EXPECT_EQ(ValueOf(after.deviceType), ValueOf(before.deviceType));
    EXPECT_EQ(ValueOf(after.dsw), ValueOf(before.dsw));
    EXPECT_TRUE(std::equal(after.mac, after.mac + 6, before.mac));
    // The other boards are untouched.
    EXPECT_EQ(ValueOf(responder.Boards().Board(0).record.ipAddress), 0x0A000001u);
    EXPECT_EQ(ValueOf(responder.Boards().Board(2).record.ipAddress), 0x0A000003u);
}

TEST(Responder, StoresAShortNameWithoutWhatFollowsItsNul) {
    ResponderSettings settings;
    // With no delay the command is due at the time it arrives, so ApplyDue(T0) below is enough to
    // carry it out.
    settings.applyDelay = 0ms;
    Responder responder = MakeResponder(1, settings);
    std::vector<std::uint8_t> command = Board{.mac = MacOf(responder.Boards().Board(0).record),
                                              .ipAddress = 1,
                                              .subnetMask = 2,
                                              .gateway = 3,
                                              .dhcp = 0,
                                              .deviceName = "Dock",
                                              .tcpPort = 1,
                                              .baudCode = 2}
                                            .ConfigureCommandBytes();
    // The name field starts at offset 57: "Dock" fills 57 to 60, its NUL is at 61, and the stray
    // byte lands at 62.
    command[57 + 5] = 'Z';  // after the NUL that ends "Dock"
    responder.HandleDatagram(command, SCANNER, T0);
    responder.ApplyDue(T0);
    const char* field = responder.Boards().Board(0).record.deviceName;
    // Compares the whole field, 4 letters and 22 NULs. Comparing it as a C string would stop at
    // the first NUL and miss a leftover 'Z'.
    EXPECT_EQ(std::string(field, ENET_NAME_LEN), std::string("Dock") + std::string(22, '\0'));
}

// Two commands for one board may wait at once. Each keeps its own due time, and the later one
// neither replaces nor hurries the earlier one.
TEST(Responder, CommandsApplyInTheOrderTheyCame) {
    ResponderSettings settings;
    settings.applyDelay = 500ms;
    Responder responder = MakeResponder(1, settings);
    const MacAddress mac = MacOf(responder.Boards().Board(0).record);
    // Varies address, name and port between the two commands; the rest stays zero, so the address
    // alone tells which command was applied last.
    const auto command = [&mac](Ipv4Address ip, const char* name, std::uint16_t port) {
        return Board{.mac = mac,
                     .ipAddress = ip,
                     .subnetMask = 0,
                     .gateway = 0,
                     .dhcp = 0,
                     .deviceName = name,
                     .tcpPort = port,
                     .baudCode = 0}
            .ConfigureCommandBytes();
    };
    responder.HandleDatagram(command(1, "first", 1), SCANNER, T0);
    responder.HandleDatagram(command(2, "second", 2), SCANNER, T0 + 100ms);
    // The first command is due at T0 + 500ms and the second, sent 100ms later, at T0 + 600ms. This
    // call may take only the first.
    EXPECT_EQ(responder.ApplyDue(T0 + 500ms).size(), 1u);
    EXPECT_EQ(ValueOf(responder.Boards().Board(0).record.ipAddress), 1u);
    // The second command now determines the next wake-up time.
    EXPECT_EQ(responder.NextApply(), T0 + 600ms);
    EXPECT_EQ(responder.ApplyDue(T0 + 600ms).size(), 1u);
    EXPECT_EQ(ValueOf(responder.Boards().Board(0).record.ipAddress), 2u);
}

// A reload mid-run: the new boards answer the next request, and a command still pending for a
// board of the old set is dropped rather than applied to whatever now sits at its index.
TEST(Responder, ReplacedBoardsAnswerFromTheNextRequestAndPendingCommandsAreDropped) {
    ResponderSettings settings;
    settings.applyDelay = 500ms;
    Responder responder = MakeResponder(3, settings);
    // Aimed at the last board of the old set. Its address, 7, is unlike a generated one, so it
    // would stand out in a reply.
    const Board late{.mac = MacOf(responder.Boards().Board(2).record), .ipAddress = 7};
    responder.HandleDatagram(late.ConfigureCommandBytes(), SCANNER, T0);

    std::vector<SimBoard> next = GenerateBoards(5, 0);
    // The order becomes 2, 3, 4, 0, 1. Index 2 now holds a different board, which a command
    // remembered by index would wrongly change.
    std::rotate(next.begin(), next.begin() + 2, next.end());  // old board 2 now first
    // The return value counts the pending commands that were dropped. The list is passed as an
    // lvalue because the replies are compared with it below.
    EXPECT_EQ(responder.ReplaceBoards(BoardSet(next)), 1u);
    EXPECT_FALSE(responder.NextApply().has_value());
    // An hour is far beyond the 500ms delay, so a command that had survived the swap would be
    // carried out here.
    EXPECT_TRUE(responder.ApplyDue(T0 + 1h).empty());

    const std::vector<BoardRecord> replies =
        Replies(responder.HandleDatagram(DiscoveryRequest(), SCANNER, T0 + 1s).datagrams);
    ASSERT_EQ(replies.size(), 5u);
    for (std::size_t i = 0; i < replies.size(); ++i) {
        EXPECT_TRUE(SameBoard(replies[i], next[i].record)) << "reply " << i;
    }
    EXPECT_EQ(ValueOf(replies[0].ipAddress), 0x0A000003u) << "the command was not applied";
}

// A command with an unknown MAC must be turned down on arrival, not queued and then found to have
// no target when it falls due.
TEST(Responder, IgnoresACommandForABoardItDoesNotEmulate) {
    Responder responder = MakeResponder(3);
    const MacAddress stranger{0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
    const Board wanted{.mac = stranger,
                       .ipAddress = 1,
                       .subnetMask = 2,
                       .gateway = 3,
                       .dhcp = 1,
                       .deviceName = "x",
                       .tcpPort = 1,
                       .baudCode = 1};
    const Response r = responder.HandleDatagram(wanted.ConfigureCommandBytes(), SCANNER, T0);
    EXPECT_NE(r.note.find("no such board"), std::string::npos) << r.note;
    EXPECT_FALSE(responder.NextApply().has_value());
    // A second, untouched responder of the same size supplies the expected replies, so a change to
    // any of the three boards would show.
    const std::vector<BoardRecord> expected =
        Replies(MakeResponder(3).HandleDatagram(DiscoveryRequest(), SCANNER, T0).datagrams);
    const std::vector<BoardRecord> now =
        Replies(responder.HandleDatagram(DiscoveryRequest(), SCANNER, T0 + 1h).datagrams);
    ASSERT_EQ(now.size(), expected.size());
    for (std::size_t i = 0; i < now.size(); ++i) EXPECT_TRUE(SameBoard(now[i], expected[i]));
}

TEST(Responder, ABoardThatIgnoresCommandsKeepsItsSettings) {
    std::vector<SimBoard> boards = GenerateBoards(2, 0);
    // The flag is set before the list goes into the BoardSet, because the responder works from
    // that set.
    boards[0].ignoresConfig = true;
    ResponderSettings settings;
    settings.applyDelay = 0ms;
    Responder responder(BoardSet(boards), settings);
    // Builds a command for a board by its index in the local list, whose MACs are those the
    // responder knows.
    const auto command = [&boards](std::size_t board, Ipv4Address ip, const char* name) {
        return Board{.mac = MacOf(boards[board].record),
                     .ipAddress = ip,
                     .subnetMask = 2,
                     .gateway = 3,
                     .dhcp = 1,
                     .deviceName = name,
                     .tcpPort = 1,
                     .baudCode = 1}
            .ConfigureCommandBytes();
    };
    const Response r = responder.HandleDatagram(command(0, 1, "x"), SCANNER, T0);
    EXPECT_NE(r.note.find("ignores configuration"), std::string::npos) << r.note;
    // Nothing was queued, so even an hour later there is nothing to apply. The local list still
    // holds the starting settings to compare with.
    EXPECT_TRUE(responder.ApplyDue(T0 + 1h).empty());
    EXPECT_TRUE(SameBoard(responder.Boards().Board(0).record, boards[0].record));
    // Its neighbour still takes commands.
    responder.HandleDatagram(command(1, 7, "y"), SCANNER, T0);
    responder.ApplyDue(T0);
    EXPECT_EQ(ValueOf(responder.Boards().Board(1).record.ipAddress), 7u);
}

// Settings with the given faults and otherwise defaults. The fixed default seed makes the random
// tests give the same result on each run.
ResponderSettings Faulty(Misbehaviour m, std::uint64_t seed = 1) {
    ResponderSettings settings;
    settings.misbehaviour = m;
    settings.seed = seed;
    return settings;
}

// Probabilities of exactly 1 leave nothing to chance, so exact counts can be expected: no replies
// at all, then two for each board.
TEST(Responder, DropAndDuplicateAtTheirExtremes) {
    Misbehaviour m;
    m.dropProbability = 1.0;
    EXPECT_TRUE(MakeResponder(50, Faulty(m))
                    .HandleDatagram(DiscoveryRequest(), SCANNER, T0)
                    .datagrams.empty());

    // Clears the drop probability as well; otherwise all replies would still be dropped and there
    // would be nothing to duplicate.
    m = {};
    m.duplicateProbability = 1.0;
    const Response r = MakeResponder(50, Faulty(m)).HandleDatagram(DiscoveryRequest(), SCANNER, T0);
    ASSERT_EQ(r.datagrams.size(), 100u);
    // A multiset keeps repeats. The total of 100 alone would also fit one board sent three times
    // and another once; the count per MAC rules that out.
    std::multiset<std::string> macs;
    for (const BoardRecord& p : Replies(r.datagrams)) macs.insert(FormatMac(6, p.mac));
    for (const std::string& mac : macs) EXPECT_EQ(macs.count(mac), 2u) << mac;
}

// Of 4000 boards about 3000 should survive a drop rate of 0.25, and half of those sent twice makes
// about 4500 datagrams. The tolerance of 0.05 is several standard deviations wide for samples of
// this size.
TEST(Responder, DropsAndDuplicatesInProportion) {
    Misbehaviour m;
    m.dropProbability = 0.25;
    m.duplicateProbability = 0.5;
    const Response r =
        MakeResponder(4000, Faulty(m)).HandleDatagram(DiscoveryRequest(), SCANNER, T0);
    std::set<std::string> distinct;
    // A set counts a board once however many copies came, which keeps the drop rate apart from the
    // duplicate rate.
    for (const BoardRecord& p : Replies(r.datagrams)) distinct.insert(FormatMac(6, p.mac));
    const double kept = static_cast<double>(distinct.size()) / 4000;
    // Copies are counted per surviving board, not per board asked: 4500 / 3000 is 1.5.
    const double copies = static_cast<double>(r.datagrams.size()) / distinct.size();
    EXPECT_NEAR(kept, 0.75, 0.05);
    EXPECT_NEAR(copies, 1.5, 0.05);
}

TEST(Responder, TheSameSeedGivesTheSameFaults) {
    Misbehaviour m;
    m.dropProbability = 0.5;
    m.delayMax = 100ms;
    // Makes a new responder for each run so the random sequence starts from the seed again. The
    // result records which boards survived and when each reply is due, so both kinds of fault are
    // compared.
    const auto run = [&](std::uint64_t seed) {
        std::vector<std::pair<std::string, TimePoint>> out;
        for (const Outgoing& d : MakeResponder(200, Faulty(m, seed))
                                     .HandleDatagram(DiscoveryRequest(), SCANNER, T0)
                                     .datagrams) {
            // The MAC starts at offset 8 of a reply and takes six bytes, ending just before the
            // serial number at 14.
            out.emplace_back(FormatMac(6, d.bytes.data() + 8), d.sendAt);
        }
        return out;
    };
    EXPECT_EQ(run(42), run(42));
    // With 200 boards each kept or dropped at even odds, two different seeds agreeing by chance is
    // practically impossible.
    EXPECT_NE(run(42), run(43));
}

TEST(Responder, DelaysEachReplyWithinTheRange) {
    Misbehaviour m;
    m.delayMin = 100ms;
    m.delayMax = 300ms;
    const Response r =
        MakeResponder(200, Faulty(m)).HandleDatagram(DiscoveryRequest(), SCANNER, T0);
    ASSERT_EQ(r.datagrams.size(), 200u);
    std::set<TimePoint> times;
    for (const Outgoing& d : r.datagrams) {
        // Both ends of the range are allowed values.
        EXPECT_GE(d.sendAt, T0 + 100ms);
        EXPECT_LE(d.sendAt, T0 + 300ms);
        times.insert(d.sendAt);
    }
    EXPECT_GT(times.size(), 50u);  // drawn per reply, not once per burst
}

TEST(Responder, MalformedAddsShortAndLongDatagramsAheadOfTheReplies) {
    Misbehaviour m;
    m.malformed = true;
    // Kept in a variable, unlike in the tests above, because its boards are needed again after the
    // request.
    Responder responder = MakeResponder(4, Faulty(m));
    const Response r = responder.HandleDatagram(DiscoveryRequest(), SCANNER, T0);
    ASSERT_EQ(r.datagrams.size(), 4u + std::size(Responder::MALFORMED_SIZES));
    std::vector<std::size_t> sizes;
    for (const Outgoing& d : r.datagrams) sizes.push_back(d.bytes.size());
    // The three odd sizes come first, then four replies of 117 bytes. A scanner thus meets the bad
    // datagrams before it has seen a good one.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{60, 116, 118, 117, 117, 117, 117}));
    for (const Outgoing& d : r.datagrams) EXPECT_EQ(d.to, SCANNER);
    // The long one starts as a real reply: a reader that cuts it to 117 bytes lists a board.
    EXPECT_TRUE(std::equal(responder.Boards().Reply(0).begin(), responder.Boards().Reply(0).end(),
                           r.datagrams[2].bytes.begin()));
    // Replies picks out only the genuine ones: seven datagrams go in and four records come out.
    EXPECT_EQ(Replies(r.datagrams).size(), 4u);
}

// An empty board set is a valid state, and a request to it simply yields an empty list.
TEST(Responder, NoBoardsNoReplies) {
    Responder responder(BoardSet({}), ResponderSettings{});
    EXPECT_TRUE(responder.HandleDatagram(DiscoveryRequest(), SCANNER, T0).datagrams.empty());
}

}  // namespace
}  // namespace quorvane::sim
