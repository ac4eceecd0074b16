// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/metrics/ExporterExposition.h"
#include "core/metrics/ExporterState.h"
#include "support/Board.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using testing::MacEndingIn;

// The address is dereferenced without a check, so it has to be a valid dotted IPv4 literal. The
// shared default is fine for tests that look at up and down alone; tests about address conflicts
// pass their own.
BoardRecord BoardNumber(std::uint8_t n, const char* address = "192.168.0.10") {
    return testing::Board{.mac = MacEndingIn(n), .ipAddress = *ParseIpv4(address)}.Record();
}

// Builds the table one scan would leave behind. Each record is entered as if sent from the board's
// own address, through interface index 2. An empty list gives an empty table, which stands for a
// scan that heard nobody.
BoardTable Heard(const std::vector<BoardRecord>& records, const char* interface = "eth0") {
    BoardTable table;
    for (const BoardRecord& r : records) table.Add(r, {r.ipAddress, 2, interface});
    return table;
}

// Scans a minute apart on both clocks, from a wall time of 1,766,000,000 s.
class Scans {
public:
    explicit Scans(ExporterState& state) : m_state(state) {}
    // Moves both clocks before the update, so the first scan runs at 1,766,000,060 s and Time()
    // gives the time of the latest scan. Steady and wall time advance together, which lets tests
    // count minutes in scans.
    void Run(const BoardTable& table, ScanFigures figures = {}) {
        m_time.steady += 60s;
        m_time.wall += 60s;
        m_state.Update(table, figures, m_time);
    }
    void Run(const std::vector<BoardRecord>& records) { Run(Heard(records)); }
    const ScanTime& Time() const { return m_time; }

private:
    ExporterState& m_state;
    ScanTime m_time{TimePoint{}, std::chrono::system_clock::time_point{1766000000s}};
};

// Looks the board up by MAC with at(), which throws for a board that has been forgotten. Tests
// about forgetting therefore check the size of Boards() instead.
bool Up(const ExporterState& state, std::uint8_t n) {
    return state.Boards().at(MacKey(MacEndingIn(n).data())).up;
}

// With a limit of three, board 2 is heard in scan 1, missed in 2 and 3 while still up, and down in
// scan 4. One reply in scan 5 brings it back at once. Misses in scans 6 to 8 take it down again,
// nine more scans keep it as down, and the tenth, ten minutes after scan 8, removes it.
TEST(ExporterState, ABoardIsDownAfterGoneAfterScansWithoutItUpWhenItAnswersAndForgottenLater) {
    ExporterState state(3, std::chrono::duration_cast<Duration>(10min));
    Scans scans(state);
    scans.Run({BoardNumber(1), BoardNumber(2)});
    // Taken right after the first scan because Time() moves on with each Run. lastSeen must still
    // equal this value once the board is down: missed scans do not touch it.
    const auto heardAt = scans.Time().wall;
    ASSERT_EQ(state.Boards().size(), 2u);
    EXPECT_TRUE(Up(state, 2));

    scans.Run({BoardNumber(1)});
    scans.Run({BoardNumber(1)});
    EXPECT_TRUE(Up(state, 2)) << "two missed scans of three";
    scans.Run({BoardNumber(1)});
    EXPECT_FALSE(Up(state, 2));
    EXPECT_EQ(state.Boards().at(MacKey(MacEndingIn(2).data())).lastSeen, heardAt);

    scans.Run({BoardNumber(1), BoardNumber(2)});
    EXPECT_TRUE(Up(state, 2)) << "back with its first reply";

    // Down again, then kept as down for ten minutes from the scan that found it down.
    for (int i = 0; i < 3; ++i) scans.Run({BoardNumber(1)});
    EXPECT_FALSE(Up(state, 2));
    for (int minute = 1; minute < 10; ++minute) scans.Run({BoardNumber(1)});
    ASSERT_EQ(state.Boards().size(), 2u) << "nine minutes down";
    scans.Run({BoardNumber(1)});
    EXPECT_EQ(state.Boards().size(), 1u) << "ten minutes down: forgotten";
    EXPECT_TRUE(Up(state, 1));
}

// A limit of one makes a single missed scan enough. The failed scan passes an empty table, so
// board 1 goes down just as if it had not answered.
TEST(ExporterState, AFailedScanHearsNothingAndTheCountersAddUp) {
    ExporterState state(1, std::chrono::duration_cast<Duration>(24h));
    Scans scans(state);
    scans.Run(Heard({BoardNumber(1)}), {.durationSeconds = 5.5, .replies = 3, .dropped = 0});
    scans.Run(BoardTable{}, {.failed = true, .durationSeconds = 0.25});
    EXPECT_FALSE(Up(state, 1)) << "a board out of reach is down, whatever the cause";
    scans.Run(Heard({BoardNumber(1)}), {.durationSeconds = 5, .replies = 2, .dropped = 7});
    EXPECT_TRUE(Up(state, 1));
    // Totals run over all three scans, the failed one included: replies 3 + 0 + 2 = 5, dropped 0 +
    // 0 + 7 = 7. The duration is not summed; it is that of the last scan.
    EXPECT_EQ(state.Scans(), 3u);
    EXPECT_EQ(state.FailedScans(), 1u);
    EXPECT_EQ(state.Replies(), 5u);
    EXPECT_EQ(state.Dropped(), 7u);
    EXPECT_EQ(state.LastDurationSeconds(), 5);
}

// The lines of text that start with prefix.
std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        // When the last line has no newline, end is npos; substr then stops at the end of the
        // text, and the step below ends the loop.
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// Renders one state holding three boards, a plan and probe results, and compares samples family by
// family. Whole lists are compared, so a missing, extra or reordered sample fails too.
TEST(ExporterExposition, EveryBoardIsNamedByMacWithItsSettingsWarningsAndPlan) {
    ExporterState state(2, std::chrono::duration_cast<Duration>(24h));
    Scans scans(state);
    // Board 1: a name of every kind of byte the format must escape or the UTF-8 must carry.
    BoardRecord named = testing::Board{.mac = MacEndingIn(1),
                                       .ipAddress = *ParseIpv4("192.168.0.10"),
                                       .dhcp = 1,
                                       .deviceName = "Hall \"B\"\\\nk\xE9l",
                                       .baudCode = 6}
                            .Record();
    // Boards 2 and 3 hold one address; board 3 answers twice with different bytes.
    BoardRecord other = BoardNumber(3, "192.168.0.20");
    // One differing field is enough to make this a second variant of board 3 under the same MAC,
    // which is what raises shared_mac.
    other.tcpPort = 4001;
    BoardTable table;
    table.Add(named, {named.ipAddress, 2, "eth0"});
    table.Add(BoardNumber(2, "192.168.0.20"), {0xC0A80014u, 2, "eth0"});
    table.Add(BoardNumber(3, "192.168.0.20"), {0xC0A80014u, 2, "eth0"});
    table.Add(other, {0xC0A80014u, 2, "eth0"});
    NetworkInterface eth0;
    eth0.name = "eth0";
    eth0.index = 2;
    eth0.address = *ParseIpv4("192.168.0.1");
    eth0.prefixLength = 24;
    // Runs after the last Add, so the warnings see all four records, and before Update, which
    // hands the table to the state. Both board addresses lie inside eth0's /24.
    table.ComputeWarnings({eth0});
    // Board 1 matches its plan, board 2 does not, and 4 planned boards were missing. Board 3 is
    // not in the plan, so it must get no sample at all.
    const PlanCheck plan{{{MacEndingIn(1), true}, {MacEndingIn(2), false}}, 4};
    state.Update(table, {.durationSeconds = 5.25, .replies = 4},
                 {TimePoint{} + 1min, std::chrono::system_clock::time_point{1766000000s}}, plan,
                 std::vector<TcpReach>{{MacEndingIn(1), true, 0.0125}, {MacEndingIn(2), false, 0}});
    const std::string text = RenderExporterMetrics(state, "1.0.0.1");

    EXPECT_EQ(LinesStarting(text, "quorvane_board_info{mac=\"00-0A-1B-2C-3D-01\""),
              std::vector<std::string>{
                  "quorvane_board_info{mac=\"00-0A-1B-2C-3D-01\",serial_number=\"ZQ00012345\","
                  "device_name=\"Hall \\\"B\\\"\\\\\\nk\xC3\xA9l\",ip_address=\"192.168.0.10\","
                  "subnet_mask=\"255.255.255.0\",gateway=\"192.168.0.1\",dhcp=\"true\","
                  "firmware_version=\"1.23\",device_type=\"201\",label=\"ZAQENET\","
                  "interface=\"eth0\"} 1"});
    // Board 3 has two variants in the table but a single sample here, since a MAC names one time
    // series.
    EXPECT_EQ(LinesStarting(text, "quorvane_board_up"),
              (std::vector<std::string>{"quorvane_board_up{mac=\"00-0A-1B-2C-3D-01\"} 1",
                                        "quorvane_board_up{mac=\"00-0A-1B-2C-3D-02\"} 1",
                                        "quorvane_board_up{mac=\"00-0A-1B-2C-3D-03\"} 1"}));
    EXPECT_EQ(
        LinesStarting(text, "quorvane_board_baud_rate{mac=\"00-0A-1B-2C-3D-01\"}"),
        std::vector<std::string>{"quorvane_board_baud_rate{mac=\"00-0A-1B-2C-3D-01\"} 57600"});
    EXPECT_EQ(
        LinesStarting(text, "quorvane_board_last_seen_timestamp_seconds{mac=\"00-0A-1B-2C-3D-02\""),
        std::vector<std::string>{
            "quorvane_board_last_seen_timestamp_seconds{mac=\"00-0A-1B-2C-3D-02\"} 1766000000"});
    EXPECT_EQ(LinesStarting(text, "quorvane_board_warning{"),
              (std::vector<std::string>{
                  "quorvane_board_warning{mac=\"00-0A-1B-2C-3D-02\",kind=\"address_held_twice\"} 1",
                  "quorvane_board_warning{mac=\"00-0A-1B-2C-3D-03\",kind=\"shared_mac\"} 1",
                  "quorvane_board_warning{mac=\"00-0A-1B-2C-3D-03\",kind=\"address_held_twice\"} "
                  "1"}))
        << "a kind once per board, though board 3's two variants each name the address";
    EXPECT_EQ(LinesStarting(text, "quorvane_board_config_matches_plan{"),
              (std::vector<std::string>{
                  "quorvane_board_config_matches_plan{mac=\"00-0A-1B-2C-3D-01\"} 1",
                  "quorvane_board_config_matches_plan{mac=\"00-0A-1B-2C-3D-02\"} 0"}));
    // The prefix covers both TCP families. Board 2 was probed without success, so it reports 0 for
    // reachable and has no connect time; its 0 seconds must not appear as a measurement.
    EXPECT_EQ(LinesStarting(text, "quorvane_board_tcp_"),
              (std::vector<std::string>{
                  "quorvane_board_tcp_port_reachable{mac=\"00-0A-1B-2C-3D-01\"} 1",
                  "quorvane_board_tcp_port_reachable{mac=\"00-0A-1B-2C-3D-02\"} 0",
                  "quorvane_board_tcp_connect_seconds{mac=\"00-0A-1B-2C-3D-01\"} 0.0125"}))
        << "board 3 was not probed: no sample rather than a guess";
    for (const char* line :
         {"quorvane_plan_boards_missing 4", "quorvane_scans_total 1",
          "quorvane_scan_duration_seconds 5.25", "quorvane_scan_replies_total 4",
          "quorvane_scan_replies_dropped_total 0", "quorvane_build_info{version=\"1.0.0.1\"} 1",
          "# TYPE quorvane_scan_replies_total counter", "# TYPE quorvane_board_up gauge"}) {
        // The text serves as prefix and as expected line, so a value that merely begins the same,
        // such as 10 for 1, is found but then fails the comparison.
        EXPECT_EQ(LinesStarting(text, line), std::vector<std::string>{line});
    }

    // Without a plan its families are absent, not 0.
    ExporterState unplanned(2, std::chrono::duration_cast<Duration>(24h));
    unplanned.Update(table, {}, {});
    const std::string plain = RenderExporterMetrics(unplanned, "1.0.0.1");
    // Searches the whole output, comment lines included, so no metric name or help text written
    // without a plan and probes may contain "plan" or "tcp".
    EXPECT_EQ(plain.find("plan"), std::string::npos);
    EXPECT_EQ(plain.find("tcp"), std::string::npos);
}

}  // namespace
}  // namespace quorvane
