// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <ostream>

#include "core/Version.h"
#include "sim/SimArguments.h"
#include "support/HelpText.h"

namespace quorvane::sim {
namespace {

using namespace std::chrono_literals;
using Args = std::vector<std::string>;

// Checks how the simulator's command line becomes a configuration. ParseSimArguments takes the
// arguments and an environment, and its result holds either a configuration or a message with an
// exit code: 0 for help and version, 2 for arguments it refuses. The environment is passed in, not
// looked up, so tests can choose it: it says whether the program runs in the lab and supplies the
// seed used when none is given.
const SimEnvironment OUTSIDE{false, 99};
// Differs from OUTSIDE only in the lab flag, which lets the simulator bind beyond loopback without
// a further option.
const SimEnvironment IN_LAB{true, 99};

TEST(SimArguments, DefaultsAreOneBoardOnLoopbackReplyingByUnicast) {
    const SimArgumentsResult r = ParseSimArguments({}, OUTSIDE);
    // Stops here if parsing failed, since the optional is dereferenced next; the message then
    // tells why.
    ASSERT_TRUE(r.config) << r.message;
    const SimConfig& c = *r.config;
    EXPECT_EQ(c.bindAddress, 0x7F000001u);
    EXPECT_EQ(c.port, 10004);
    EXPECT_EQ(c.count, 1u);
    EXPECT_FALSE(c.boardsFile);
    EXPECT_EQ(c.replyMode, ReplyMode::Unicast);
    EXPECT_EQ(c.applyDelay, 1000ms);
    EXPECT_EQ(c.misbehaviour.dropProbability, 0.0);
    EXPECT_EQ(c.misbehaviour.delayMax, 0ms);
    EXPECT_FALSE(c.misbehaviour.malformed);
    // No --seed was given, so the 99 from the environment is used.
    EXPECT_EQ(c.seed, 99u);
}

TEST(SimArguments, EveryOptionReachesTheConfiguration) {
    // The values differ from the defaults checked above, so an option that was accepted but not
    // stored would show. The two MACs are written with dashes and with colons, and both forms must
    // parse.
    const SimArgumentsResult r = ParseSimArguments({"--bind",
                                                    "127.0.0.2",
                                                    "--port",
                                                    "10104",
                                                    "--count",
                                                    "10000",
                                                    "--unknown-every",
                                                    "3",
                                                    "--shared-address",
                                                    "192.168.0.10",
                                                    "--reply",
                                                    "broadcast",
                                                    "--apply-delay-ms",
                                                    "500",
                                                    "--drop",
                                                    "0.25",
                                                    "--duplicate",
                                                    "1",
                                                    "--delay-ms",
                                                    "5-20",
                                                    "--malformed",
                                                    "--ignore-config",
                                                    "--ignore-config-for",
                                                    "02-51-56-00-00-01",
                                                    "--ignore-config-for",
                                                    "02:51:56:00:00:02",
                                                    "--seed",
                                                    "7",
                                                    "-v"},
                                                   OUTSIDE);
    ASSERT_TRUE(r.config) << r.message;
    const SimConfig& c = *r.config;
    EXPECT_EQ(c.bindAddress, 0x7F000002u);
    EXPECT_EQ(c.port, 10104);
    EXPECT_EQ(c.count, 10000u);
    EXPECT_EQ(c.unknownEvery, 3u);
    EXPECT_EQ(c.sharedAddress, 0xC0A8000Au);
    EXPECT_EQ(c.replyMode, ReplyMode::Broadcast);
    EXPECT_EQ(c.applyDelay, 500ms);
    EXPECT_EQ(c.misbehaviour.dropProbability, 0.25);
    // Exactly 1 is still a valid probability; the refused rows further down start above it.
    EXPECT_EQ(c.misbehaviour.duplicateProbability, 1.0);
    // "5-20" is split at the dash into the lower and the upper bound.
    EXPECT_EQ(c.misbehaviour.delayMin, 5ms);
    EXPECT_EQ(c.misbehaviour.delayMax, 20ms);
    EXPECT_TRUE(c.misbehaviour.malformed);
    EXPECT_TRUE(c.ignoreConfig);
    // A repeated --ignore-config-for adds to the list instead of replacing the earlier value.
    ASSERT_EQ(c.ignoreConfigFor.size(), 2u);
    // The second entry ends in 02, so the colon form was read correctly and the order of the
    // options was kept.
    EXPECT_EQ(c.ignoreConfigFor[1][5], 0x02);
    EXPECT_EQ(c.seed, 7u);
    EXPECT_TRUE(c.verbose);
}

TEST(SimArguments, SerialSideIsOffUnlessAskedAndTakesItsFaults) {
    // The serial side stays off by default, so its fault options need an explicit mode; the
    // refused rows include --cut-after and --serial-pace without one.
    EXPECT_EQ(ParseSimArguments({}, OUTSIDE).config->serial.mode, SerialMode::Off);
    const SimArgumentsResult r = ParseSimArguments(
        {"--serial", "pty", "--serial-pace", "--cut-after", "4096", "--refuse-ms", "1500"},
        OUTSIDE);
    ASSERT_TRUE(r.config) << r.message;
    EXPECT_EQ(r.config->serial.mode, SerialMode::Pty);
    EXPECT_TRUE(r.config->serial.pace);
    EXPECT_EQ(r.config->serial.faults.cutAfterBytes, 4096u);
    EXPECT_EQ(r.config->serial.faults.refuseFor, 1500ms);
    EXPECT_EQ(ParseSimArguments({"--serial", "echo"}, OUTSIDE).config->serial.mode,
              SerialMode::Echo);
}

// A number without a dash sets both bounds: 40 becomes 40 to 40, which leaves no spread for a
// random draw.
TEST(SimArguments, ASingleDelayIsAFixedDelay) {
    const SimArgumentsResult r = ParseSimArguments({"--delay-ms", "40"}, OUTSIDE);
    ASSERT_TRUE(r.config) << r.message;
    EXPECT_EQ(r.config->misbehaviour.delayMin, 40ms);
    EXPECT_EQ(r.config->misbehaviour.delayMax, 40ms);
}

TEST(SimArguments, BoardsFileIsTaken) {
    const SimArgumentsResult r = ParseSimArguments({"--boards", "/tmp/b.json"}, OUTSIDE);
    ASSERT_TRUE(r.config) << r.message;
    // The test creates no such file, so parsing may only note the path and must not depend on the
    // file being there.
    EXPECT_EQ(r.config->boardsFile, "/tmp/b.json");
}

// A simulator on the any-address or a LAN address answers every scan on that network.
TEST(SimArguments, NonLoopbackBindNeedsTheLabOrAnExplicitFlag) {
    // The two addresses stand for the any-address and for a single address on a network. Both need
    // permission.
    for (const char* address : {"0.0.0.0", "192.0.2.2"}) {
        const SimArgumentsResult refused = ParseSimArguments({"--bind", address}, OUTSIDE);
        EXPECT_FALSE(refused.config) << address;
        EXPECT_EQ(refused.exitCode, 2);
        // The message has to repeat the option with the address as given, and also name the flag
        // that would permit it.
        EXPECT_NE(refused.message.find(std::string("--bind ") + address), std::string::npos)
            << refused.message;
        EXPECT_NE(refused.message.find("--any-address-ok"), std::string::npos);

        // Either permission is enough by itself: the lab without the flag, or the flag outside the
        // lab.
        EXPECT_TRUE(ParseSimArguments({"--bind", address}, IN_LAB).config) << address;
        EXPECT_TRUE(ParseSimArguments({"--bind", address, "--any-address-ok"}, OUTSIDE).config)
            << address;
    }
}

// One command line that must be refused. Several rows guard against lenient parsing: 65536 would
// wrap to 0 in a 16-bit port, "12x" starts with a valid number, and NaN compares false with both 0
// and 1, so a plain test for "below 0 or above 1" would let it through.
struct BadRow {
    const char* name;
    // Some rows hold two valid options that only clash together, such as --count with --boards,
    // which both decide what boards there are.
    Args args;
    // Looked for as a part of the message. Most rows give just the option; others give a longer
    // phrase to pin down which complaint was made.
    const char* option;  // the message names it
    friend std::ostream& operator<<(std::ostream& os, const BadRow& row) { return os << row.name; }
};

class BadArgument : public ::testing::TestWithParam<BadRow> {};

TEST_P(BadArgument, ExitsTwoNamingTheArgument) {
    // Runs as if in the lab, so the --bind rows are refused for how the address is written and not
    // for lack of permission.
    const SimArgumentsResult r = ParseSimArguments(GetParam().args, IN_LAB);
    EXPECT_FALSE(r.config);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.message.find(GetParam().option), std::string::npos) << r.message;
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, BadArgument,
    ::testing::Values(
        BadRow{"CountNegative", {"--count", "-1"}, "--count"},
        BadRow{"CountNotANumber", {"--count", "12x"}, "--count"},
        BadRow{"CountTooLarge", {"--count", "100001"}, "--count"},
        BadRow{"CountAndBoards", {"--count", "2", "--boards", "f.json"}, "--count"},
        BadRow{"UnknownEveryZero", {"--unknown-every", "0"}, "--unknown-every"},
        BadRow{"UnknownEveryWithBoards",
               {"--boards", "f.json", "--unknown-every", "2"},
               "--unknown-every"},
        BadRow{"SharedAddressShorthand", {"--shared-address", "10.0.1"}, "--shared-address"},
        BadRow{"BindShorthand", {"--bind", "10.0.1"}, "--bind"},
        BadRow{"BindName", {"--bind", "localhost"}, "--bind"},
        BadRow{"PortZero", {"--port", "0"}, "--port"},
        BadRow{"PortTooLarge", {"--port", "65536"}, "--port"},
        BadRow{"PortEmpty", {"--port", ""}, "--port"},
        BadRow{"BoardsEmpty", {"--boards", ""}, "--boards"},
        BadRow{"SeedEmpty", {"--seed", ""}, "--seed"},
        BadRow{"ReplyMulticast", {"--reply", "multicast"}, "--reply"},
        BadRow{"ApplyDelayNegative", {"--apply-delay-ms", "-5"}, "--apply-delay-ms"},
        BadRow{"DropAboveOne", {"--drop", "1.5"}, "--drop"},
        BadRow{"DropNegative", {"--drop", "-0.1"}, "--drop"},
        BadRow{"DropNan", {"--drop", "nan"}, "--drop"},
        BadRow{"DuplicateText", {"--duplicate", "often"}, "--duplicate"},
        BadRow{"DelayReversed", {"--delay-ms", "20-5"}, "--delay-ms"},
        BadRow{"DelayOpenEnded", {"--delay-ms", "5-"}, "--delay-ms"},
        BadRow{"DelayText", {"--delay-ms", "soon"}, "--delay-ms"},
        BadRow{"DelayTooLong", {"--delay-ms", "0-600001"}, "--delay-ms"},
        BadRow{"IgnoreConfigForBadMac", {"--ignore-config-for", "02-51-56"}, "--ignore-config-for"},
        BadRow{"SeedText", {"--seed", "abc"}, "--seed"},
        BadRow{"UnknownOption", {"--colour", "red"}, "unknown option '--colour'"},
        BadRow{"FlagWithAValue", {"-v=3"}, "'-v=3': -v takes no value"},
        BadRow{"StrayWord", {"--count", "2", "boards"}, "unexpected argument 'boards'"},
        BadRow{"MissingValue", {"--count"}, "--count needs a value"},
        // Nothing after the '=' is an empty value: the next argument is not taken for it.
        BadRow{"EmptyCountBeforeANumber", {"--count=", "5"}, "unexpected argument '5'"},
        BadRow{"EmptyBindBeforeAnAddress", {"--bind=", "127.0.0.2"}, "'127.0.0.2'"},
        BadRow{"EmptySeedBeforeAFlag", {"--seed=", "--malformed"}, "--seed :"},
        BadRow{"SerialModeUnknown", {"--serial", "loop"}, "--serial loop"},
        BadRow{"CutAfterZero", {"--serial", "echo", "--cut-after", "0"}, "--cut-after"},
        BadRow{"CutAfterWithoutSerial", {"--cut-after", "10"}, "--cut-after"},
        BadRow{"PaceWithoutSerial", {"--serial-pace"}, "--serial-pace"},
        BadRow{"RefuseText", {"--serial", "pty", "--refuse-ms", "long"}, "--refuse-ms"}),
    [](const auto& info) { return std::string(info.param.name); });

// Help yields no configuration although nothing went wrong, so a caller has to go by the exit code
// to tell it from an error.
TEST(SimArguments, HelpExitsZeroWithTheOptions) {
    const SimArgumentsResult r = ParseSimArguments({"--help"}, OUTSIDE);
    EXPECT_FALSE(r.config);
    EXPECT_EQ(r.exitCode, 0);
    // The trailing space belongs to the search text: it ensures that the option and its
    // placeholder end there and are not the start of a longer word.
    for (const char* option : {"--count N ", "--boards FILE ", "--reply MODE ", "--drop P ",
                               "--any-address-ok ", "--version "}) {
        EXPECT_NE(r.message.find(option), std::string::npos) << option;
    }
    // Comparing with an empty list, instead of testing for emptiness, makes a failure print the
    // faults that were found.
    EXPECT_EQ(testing::HelpTextFaults(r.message), std::vector<std::string>{}) << r.message;
}

TEST(SimArguments, VersionExitsZeroWithTheProgramsNameAndVersion) {
    // --version comes after a valid option and still decides the outcome: the count is discarded
    // and no configuration is returned.
    const SimArgumentsResult r = ParseSimArguments({"--count", "3", "--version"}, OUTSIDE);
    EXPECT_FALSE(r.config);
    EXPECT_EQ(r.exitCode, 0);
    // The whole text is compared, including the final newline. The number comes from VERSION, so a
    // new release needs no change here.
    EXPECT_EQ(r.message, std::string("quorvane-sim ") + VERSION + "\n");
}

}  // namespace
}  // namespace quorvane::sim
