// SPDX-License-Identifier: MIT
// watch on a fake network whose boards come, change and go from one scan to the next.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "CliOnFakeNetwork.h"
#include "support/Board.h"

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// Drives the watch command over a series of scans on a fake network and checks the events it
// prints, the summary on the error stream, the exit status and the number of scans begun. The
// hooks beforeMake and afterMake get the number of the scan, from 0, and set up its boards or make
// its transport fail, so each test is a small script of scans. One transport is made per scan,
// which is why the size of run.made counts them. Time comes from the run's fake clock, so the
// times in the events follow exactly from the interval. Lines cuts the output up so that each JSON
// line can be parsed by itself.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Scan n (from 0) hears A and B; from scan 1 on A has a new address; B is silent from scan 2.
struct WatchRun : CliOnFakeNetwork {
    WatchRun() {
        // The replies are built anew for every scan and depend on n alone, so nothing is carried
        // over from the scan before. A and B start with the same address, which must not make them
        // one board.
        beforeMake = [](std::size_t n, CliOnFakeNetwork& r) {
            r.replies = {Board{.mac = MacEndingIn(0x0A), .serialNumber = "SNA",
                               .ipAddress = 0xC0A80132u, .deviceName = "A"}
                             .Wire()};
            // Wire() has already put the record into network byte order, so an address written
            // into it afterwards needs htonl. This has to come while A is the only reply.
            if (n >= 1) r.replies[0].ipAddress = htonl(0x0A140107u);  // 10.20.1.7
            if (n < 2) {
                r.replies.push_back(Board{.mac = MacEndingIn(0x0B), .serialNumber = "SNB",
                                          .ipAddress = 0xC0A80132u, .deviceName = "B"}
                                        .Wire());
            }
        };
    }
};

TEST(CliWatch, PrintsAppearedChangedAndGoneAsJsonLinesAndASummary) {
    WatchRun run;
    // B answers scans 0 and 1 and is silent in 2, 3 and 4. The third silence falls in the fifth
    // and last scan, which ends at 5 x 2 s = 10 s; with one scan fewer there would be no gone
    // event.
    ASSERT_EQ(run({"watch", "--scans", "5", "--gone-after", "3", "--interval", "2", "--format",
                   "jsonl"}),
              0)
        << run.err.str();
    const std::vector<std::string> lines = Lines(run.out.str());
    // ASSERT, since the events are read by index below. Four lines from five scans also show that
    // a scan that finds nothing new prints nothing.
    ASSERT_EQ(lines.size(), 4u) << run.out.str();
    std::vector<nlohmann::json> events;
    for (const std::string& line : lines) events.push_back(nlohmann::json::parse(line));
    const auto summary = [](const nlohmann::json& e) {
        return e.at("event").get<std::string>() + " " + e.at("mac").get<std::string>() + " " +
               e.at("time").get<std::string>();
    };
    // Each scan listens 2 s; events carry the time their scan ended.
    EXPECT_EQ(summary(events[0]), "appeared 00-0A-1B-2C-3D-0A 2027-01-15T08:00:02.000Z");
    EXPECT_EQ(summary(events[1]), "appeared 00-0A-1B-2C-3D-0B 2027-01-15T08:00:02.000Z");
    EXPECT_EQ(summary(events[2]), "changed 00-0A-1B-2C-3D-0A 2027-01-15T08:00:04.000Z");
    EXPECT_EQ(summary(events[3]), "gone 00-0A-1B-2C-3D-0B 2027-01-15T08:00:10.000Z")
        << "gone after three scans without a reply";
    // The whole object is compared, so a further field reported as changed would fail here.
    EXPECT_EQ(events[2].at("changes"),
              nlohmann::json::parse(R"({"ip_address": {"from": "192.168.1.50", "to": "10.20.1.7"}})"));
    EXPECT_EQ(events[2].at("device").at("ip_address"), "10.20.1.7");
    EXPECT_EQ(events[0].at("device").at("serial_number"), "SNA");
    EXPECT_TRUE(events[0].at("changes").empty());
    EXPECT_EQ(run.made.size(), 5u);
    EXPECT_NE(run.err.str().find("watch: 5 scans, 1 boards present; 2 appeared, 1 changed, 1 gone"),
              std::string::npos)
        << run.err.str();
}

TEST(CliWatch, AStopSignalEndsTheScanUnderWayWithoutEventsAndGivesTheSummary) {
    WatchRun run;
    // The capture copies the hook set by WatchRun before the new one replaces it. Calling
    // run.beforeMake from inside the lambda instead would make it call itself without end.
    run.beforeMake = [inner = run.beforeMake](std::size_t n, CliOnFakeNetwork& r) {
        inner(n, r);
        if (n == 2) r.stopSignal();  // SIGTERM arrives while the third scan starts
    };
    EXPECT_EQ(run({"watch", "--format", "jsonl"}), 0) << run.err.str();
    // The third transport is made before the stop takes effect, yet the summary counts only the
    // two scans that were completed.
    EXPECT_EQ(run.made.size(), 3u) << "no scan after the stop";
    // The three lines are A and B appearing and A changing. B would be silent in the third scan
    // but still counts as present, as that scan was cut off.
    EXPECT_EQ(Lines(run.out.str()).size(), 3u) << "the stopped scan's silence is no event";
    EXPECT_NE(run.err.str().find("watch: 2 scans, 2 boards present; 2 appeared, 1 changed, 0 gone"),
              std::string::npos)
        << run.err.str();
}

TEST(CliWatch, TableIsALinePerEventOffATerminalAndALiveTableOnOne) {
    WatchRun lines;
    ASSERT_EQ(lines({"watch", "--scans", "2", "--format", "table"}), 0);
    // No interval is given, and the times show the default: the first scan ends after 5 s, the
    // second after 10 s.
    EXPECT_EQ(lines.out.str(),
              "08:00:05  appeared 00-0A-1B-2C-3D-0A  192.168.1.50  \"A\"\n"
              "08:00:05  appeared 00-0A-1B-2C-3D-0B  192.168.1.50  \"B\"\n"
              "08:00:10  changed  00-0A-1B-2C-3D-0A  10.20.1.7  \"A\"  ip_address 192.168.1.50 -> "
              "10.20.1.7\n");

    WatchRun live;
    live.outTerminal = true;
    ASSERT_EQ(live({"watch", "--scans", "2"}), 0) << "table is the default on a terminal";
    const std::string out = live.out.str();
    // The sequence moves the cursor home and clears the screen, so each drawing of the table
    // starts with it. Searching from the end gives the last drawing, the one after scan 2.
    const std::size_t second = out.rfind("\033[H\033[2J");
    ASSERT_NE(second, std::string::npos) << out;
    const std::string screen = out.substr(second);
    EXPECT_NE(screen.find("Watching: scan 2, 2 boards present"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Serial Number"), std::string::npos) << "the boards as a table";
    EXPECT_NE(screen.find("10.20.1.7"), std::string::npos);
}

// A change of name shows both names as the list shows a name: accented letters as letters,
// control bytes escaped.
TEST(CliWatch, ARenamedBoardsNamesShowAsTheListShowsThem) {
    CliOnFakeNetwork run;
    run.beforeMake = [](std::size_t n, CliOnFakeNetwork& r) {
        // The 2 is written as \x32 because a hex escape takes in every hex digit that follows:
        // "\x1B2" would be one escape and not ESC and a digit. \xE9 is the accented letter in
        // Latin-1.
        const char* name = n == 0 ? "Caf\xE9" : "Line\x1B\x32";  // then "Line", ESC, "2"
        r.replies = {Board{.mac = MacEndingIn(0x0C), .deviceName = name}.Wire()};
    };
    ASSERT_EQ(run({"watch", "--scans", "2", "--format", "table"}), 0) << run.err.str();
    // The Latin-1 byte E9 comes out as the UTF-8 pair C3 A9, and ESC as the four characters \x1B,
    // followed by the plain 2.
    EXPECT_NE(run.out.str().find("  device_name Caf\xC3\xA9 -> Line\\x1B2\n"), std::string::npos)
        << run.out.str();
}

// Regression: a second board answering with A's MAC showed as A changing, its address flipping
// with whichever reply came first.
TEST(CliWatch, AMacTwoBoardsAnswerWithIsOneConflictNotAFlippingBoard) {
    CliOnFakeNetwork run;
    run.beforeMake = [](std::size_t n, CliOnFakeNetwork& r) {
        const BoardRecord a = Board{.mac = MacEndingIn(0x0A), .ipAddress = 0xC0A80132u}.Wire();
        const BoardRecord clone = Board{.mac = MacEndingIn(0x0A), .ipAddress = 0xC0A80133u}.Wire();
        r.replies = {a};
        // The clone answers in scans 1, 2 and 3, and the order is a-clone, clone-a, a-clone, so a
        // result that depended on the first reply would change from scan to scan. In scan 4 the
        // first board is alone again, at its old address.
        if (n >= 1 && n <= 3) r.replies = n % 2 ? std::vector{a, clone} : std::vector{clone, a};
    };
    ASSERT_EQ(run({"watch", "--scans", "5", "--format", "jsonl"}), 0) << run.err.str();
    std::vector<std::string> events;
    for (const std::string& line : Lines(run.out.str())) {
        const nlohmann::json e = nlohmann::json::parse(line);
        events.push_back(e.at("event"));
        if (e.at("event") == "conflict") {
            ASSERT_EQ(e.at("devices").size(), 2u) << line;
            EXPECT_EQ(e.at("devices")[1].at("ip_address"), "192.168.1.51");
        }
    }
    // The list must match as a whole: a second conflict, or a changed or gone event at any point,
    // would fail.
    EXPECT_EQ(events, (std::vector<std::string>{"appeared", "conflict"}))
        << "one conflict while it lasts, no change when the clone leaves: " << run.out.str();
    EXPECT_NE(run.err.str().find("1 conflicts"), std::string::npos) << run.err.str();
}

// Regression: a 0.5 s link drop ended watch with status 2.
TEST(CliWatch, AScanThatCannotBeSentCountsAsSilenceAndWatchingGoesOn) {
    WatchRun run;
    run.afterMake = [](std::size_t n, FakeTransport& t) {
        // Scans 1 and 2 fail, which is as many silences as --gone-after allows. With one second
        // per scan the boards are gone at 08:00:03, the end of the third scan.
        if (n == 1 || n == 2) t.sendError = ENETDOWN;
    };
    EXPECT_EQ(
        run({"watch", "--scans", "5", "--gone-after", "2", "--interval", "1", "--format", "table"}),
        0)
        << run.err.str();
    EXPECT_EQ(run.made.size(), 5u);
    // Five intervals of 1000 ms. If a failed scan returned at once, watch would hurry through its
    // scans while the link is down and declare the boards gone too early.
    EXPECT_EQ(run.clock.Elapsed(), Duration{5000}) << "a failed scan waits out its interval";
    const std::string out = run.out.str();
    EXPECT_NE(out.find("08:00:03  gone     00-0A-1B-2C-3D-0A"), std::string::npos) << out;
    // A had been given up, so its return is an appeared event with the new address and not a
    // change from the old one.
    EXPECT_NE(out.find("08:00:04  appeared 00-0A-1B-2C-3D-0A  10.20.1.7"), std::string::npos)
        << "back after the drop: " << out;
    // Messages count scans from 1, so this is the one the hook knows as n == 1.
    EXPECT_NE(run.err.str().find("watch: scan 2 could not be sent; the boards count as silent"),
              std::string::npos)
        << run.err.str();
    EXPECT_NE(run.err.str().find("; 2 scans could not be sent"), std::string::npos);

    WatchRun never;
    // Here the very first send fails too, and watch gives up after one scan, unlike above, where
    // an earlier scan had gone out.
    never.afterMake = [](std::size_t, FakeTransport& t) { t.sendError = ENETDOWN; };
    EXPECT_EQ(never({"watch", "--format", "jsonl"}), 2) << "nothing ever sent: a set-up error";
    EXPECT_EQ(never.made.size(), 1u);
}

// Regression: watch | head -1 went on broadcasting once head had left, as long as nothing changed.
TEST(CliWatch, StopsOnceItsReaderHasGone) {
    WatchRun run;
    // The reader counts as gone from the moment the third transport exists: that scan has begun,
    // and a fourth must not. The lambda holds a reference to run, which outlives the command.
    run.outputGone = [&run] { return run.made.size() >= 3; };
    EXPECT_EQ(run({"watch", "--format", "jsonl"}), 0) << run.err.str();
    EXPECT_EQ(run.made.size(), 3u) << "no scan once the reader left";
}

TEST(CliWatch, TakesNoRuleThatWouldEndItsScansEarly) {
    for (const char* option : {"--expect", "--quiet", "--timeout"}) {
        // A new run for each option, so that an empty list of transports shows that this option
        // was refused before any scan began.
        WatchRun run;
        EXPECT_EQ(run({"watch", option, "1"}), 2) << option;
        EXPECT_TRUE(run.made.empty()) << option;
    }
}

}  // namespace
