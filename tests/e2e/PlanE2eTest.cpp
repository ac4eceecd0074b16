// SPDX-License-Identifier: MIT
// plan apply and watch against the simulator: many boards configured in one pass, and boards
// coming, changing and going while watch runs.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>

#include "E2eSupport.h"

namespace quorvane::e2e {
namespace {

// Runs the CLI as a child process against a simulator and judges it from both sides: by its exit
// code, output and JSON report, and by how often a phrase stands in the simulator's log. The plan
// tests write a CSV, apply it and compare those counts. The watch test rewrites the boards file,
// signals the simulator to reload it, and waits for the resulting output before comparing events.
// The log grows over a whole test, so its counts are totals since the simulator started.
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Turns records from ParseCsv back into CSV, header first, so a scan's output can be edited and
// used as a plan.
std::string CsvText(const std::vector<std::vector<std::string>>& records) {
    std::string text;
    for (const auto& record : records) {
        for (std::size_t c = 0; c < record.size(); ++c) {
            // A warning holds commas: such a cell is quoted, as the scan wrote it.
            const std::string& cell = record[c];
            // Only a cell with a comma or a quote is wrapped in quotes; the others go out bare.
            text += (c ? "," : "") +
                    (cell.find_first_of(",\"") == std::string::npos ? cell : "\"" + cell + "\"");
        }
        text += "\r\n";
    }
    return text;
}

nlohmann::json ReadJson(const std::string& path) {
    // A report that was never written makes parse throw, which fails the test.
    std::ifstream in(path);
    return nlohmann::json::parse(in);
}

// The outcome of each row of a report, by the MAC the row asked for.
std::map<std::string, std::string> Outcomes(const nlohmann::json& report) {
    // Two rows asking for the same MAC would leave one entry, the later outcome.
    std::map<std::string, std::string> outcomes;
    for (const auto& row : report.at("rows")) outcomes[row.at("asked")] = row.at("outcome");
    return outcomes;
}

// A technician's run: the CSV of a scan, every board given a new address and name, applied.
TEST(Plans, TwoHundredBoardsAppliedAndVerifiedInOnePassThenAgainWithNothingSent) {
    Simulator sim({"--count", "200", "--apply-delay-ms", "100"});
    const ProgramResult scan = RunCli({"scan", "--timeout", "1", "--format", "csv"});
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    std::vector<std::vector<std::string>> records = ParseCsv(scan.out);
    // One header record and 200 boards.
    ASSERT_EQ(records.size(), 201u);
    const std::vector<std::string>& header = records[0];
    // A name missing from the header gives header.size(), an index past the record's end, so ask
    // only for columns the scan writes. header refers into records, which must not be resized
    // while this is in use.
    const auto column = [&header](const char* name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    for (std::size_t r = 1; r < records.size(); ++r) {
        records[r][column("ip_address")] = "10.20." + std::to_string(r / 100) + "." + std::to_string(r % 100 + 1);
        records[r][column("device_name")] = "Press " + std::to_string(r);
    }
    TempFile plan(CsvText(records));
    const std::string report = plan.Path() + ".report.json";

    const ProgramResult applied = RunCli({"plan", "apply", plan.Path(), "--timeout", "1", "--wait",
                                          "0.5", "--report", report});
    ASSERT_EQ(applied.exitCode, 0) << applied.err << applied.out;
    EXPECT_NE(applied.out.find("200 rows: 200 configured, 0 unchanged, 0 unconfirmed, 0 not found; "
                               "200 commands sent"),
              std::string::npos)
        << applied.out;
    // The plan is a whole scan CSV, so it also carries columns that cannot be set. They are named
    // on stderr and do not fail the run.
    EXPECT_NE(applied.err.find("ignored, no setting: device_type, label, firmware_version"),
              std::string::npos)
        << applied.err;
    const nlohmann::json summary = ReadJson(report).at("summary");
    EXPECT_EQ(summary.at("configured"), 200) << summary.dump();
    // One pass: a scan to find them, one command each, one scan to verify them all.
    EXPECT_EQ(Count(sim.Log(), "discovery request from"), 1u + 1u + 1u) << "the CSV's scan, then two";
    EXPECT_EQ(Count(sim.Log(), "configuration command from"), 200u);
    // Counted apart from the commands received: a board may get a command and ignore it, as the
    // next test shows.
    EXPECT_EQ(Count(sim.Log(), "applied configuration to"), 200u);

    // Same plan, same simulator: the boards already hold these values. The report path is reused
    // too, so the read below sees this second run.
    const ProgramResult again = RunCli({"plan", "apply", plan.Path(), "--timeout", "1", "--wait",
                                        "0.5", "--report", report});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("200 rows: 0 configured, 200 unchanged, 0 unconfirmed, 0 not found; "
                             "0 commands sent"),
              std::string::npos)
        << again.out;
    EXPECT_EQ(Count(sim.Log(), "configuration command from"), 200u) << "nothing sent the second time";
    EXPECT_EQ(ReadJson(report).at("summary").at("unchanged"), 200);
}

TEST(Plans, AnIgnoringBoardIsUnconfirmedAMissingOneNotFoundAConflictSendsNothing) {
    // The boards are 02-51-56-00-00-01 to -03. The second ignores its command, and the plan's -09
    // does not exist, so one run yields three different outcomes.
    Simulator sim({"--count", "3", "--apply-delay-ms", "100", "--ignore-config-for",
                   "02-51-56-00-00-02"});
    TempFile plan(
        "mac,tcp_port\n02-51-56-00-00-01,10001\n02-51-56-00-00-02,10002\n02-51-56-00-00-09,10009\n");
    const std::string report = plan.Path() + ".report.json";
    const ProgramResult run = RunCli({"plan", "apply", plan.Path(), "--timeout", "1", "--wait",
                                      "0.5", "--report", report});
    // An unconfirmed row decides the exit code here, although another row was not found.
    EXPECT_EQ(run.exitCode, 4) << run.err << run.out;
    const nlohmann::json written = ReadJson(report);
    EXPECT_EQ(Outcomes(written),
              (std::map<std::string, std::string>{{"MAC 02-51-56-00-00-01", "configured"},
                                                  {"MAC 02-51-56-00-00-02", "unconfirmed"},
                                                  {"MAC 02-51-56-00-00-09", "not_found"}}));
    // Row 1 is the plan's second line. The board still reports port 4001, so the difference shows
    // both values.
    EXPECT_EQ(written["rows"][1].at("differences"),
              nlohmann::json::parse(R"({"tcp_port": {"sent": 10002, "reported": 4001}})"));

    // Board 3 can be configured and only -09 is absent, so the exit code is 1, not 4.
    TempFile missing("mac,tcp_port\n02-51-56-00-00-03,10003\n02-51-56-00-00-09,10009\n");
    EXPECT_EQ(RunCli({"plan", "apply", missing.Path(), "--timeout", "1", "--wait", "0.5"}).exitCode, 1);

    // The runs above have already sent commands, so the refusal is checked against the count taken
    // here.
    const std::size_t commands = Count(sim.Log(), "configuration command from");
    // Gives board 1 the address of board 3, which this plan does not move away.
    TempFile conflict("mac,ip_address\n02-51-56-00-00-01,10.0.0.3\n");
    const ProgramResult refused = RunCli({"plan", "apply", conflict.Path(), "--timeout", "1"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("the address 10.0.0.3 is held by the board 02-51-56-00-00-03"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(Count(sim.Log(), "configuration command from"), commands) << "nothing sent";
}

std::string BoardsFile(const std::vector<std::pair<std::string, std::string>>& macAndAddress) {
    nlohmann::json devices = nlohmann::json::array();
    for (const auto& [mac, address] : macAndAddress) {
        // append(mac, 15) copies from position 15 to the end: 00-0A-1B-2C-3D-01 gives W01. The
        // serial hangs on the MAC alone, so a moved board keeps it.
        const std::string serial = std::string("W").append(mac, 15);
        devices.push_back({{"mac", mac}, {"serial_number", serial},
                           {"device_name", "Watched"}, {"ip_address", address}});
    }
    return nlohmann::json{{"devices", devices}}.dump();
}

// The events watch printed so far, as "appeared 00-0A-1B-2C-3D-01".
std::vector<std::string> Events(const std::string& out) {
    std::vector<std::string> events;
    for (const std::string& line : Lines(out)) {
        // Each line must be a whole JSON object; a half-written one makes parse throw.
        const nlohmann::json e = nlohmann::json::parse(line);
        events.push_back(e.at("event").get<std::string>() + " " + e.at("mac").get<std::string>());
    }
    return events;
}

TEST(Watch, SeesABoardAppearChangeAndGoAsTheSimulatorsFileChanges) {
    TempFile boards(BoardsFile({{"00-0A-1B-2C-3D-01", "10.0.0.1"}, {"00-0A-1B-2C-3D-02", "10.0.0.2"}}));
    Simulator sim({"--boards", boards.Path()});
    ChildProcess watch({QUORVANE_CLI_PATH, "watch", "--interval", "0.3", "--gone-after", "2",
                        "--format", "jsonl"},
                       {});
    // Each line is there while watch still runs: flushed as it happens.
    ASSERT_TRUE(watch.WaitForStdout("00-0A-1B-2C-3D-02", START_LIMIT)) << watch.Stderr();
    // The wait was for the second board's MAC, so both events are out by now.
    EXPECT_EQ(Events(watch.Stdout()),
              (std::vector<std::string>{"appeared 00-0A-1B-2C-3D-01", "appeared 00-0A-1B-2C-3D-02"}));

    // Board 1 moves, board 2 leaves, board 3 arrives.
    std::ofstream(boards.Path(), std::ios::trunc)
        << BoardsFile({{"00-0A-1B-2C-3D-01", "10.0.0.101"}, {"00-0A-1B-2C-3D-03", "10.0.0.3"}});
    // The temporary ofstream closed at the end of its statement, so the new file is complete on
    // disk before the signal asks for a reload.
    sim.Process().Signal(SIGHUP);
    ASSERT_TRUE(sim.Process().WaitForStderr("reloaded", START_LIMIT)) << sim.Log();
    // The gone event is expected last, so once it is printed the other events are there to
    // compare.
    ASSERT_TRUE(watch.WaitForStdout("\"gone\"", START_LIMIT)) << watch.Stdout() << watch.Stderr();
    const std::vector<std::string> events = Events(watch.Stdout());
    EXPECT_EQ(events, (std::vector<std::string>{"appeared 00-0A-1B-2C-3D-01", "appeared 00-0A-1B-2C-3D-02",
                                                "appeared 00-0A-1B-2C-3D-03", "changed 00-0A-1B-2C-3D-01",
                                                "gone 00-0A-1B-2C-3D-02"}));
    // Index 3 is the changed event in the list above. Name and serial stayed the same, so the
    // address is its only change.
    const nlohmann::json changed = nlohmann::json::parse(Lines(watch.Stdout())[3]);
    EXPECT_EQ(changed.at("changes"),
              nlohmann::json::parse(R"({"ip_address": {"from": "10.0.0.1", "to": "10.0.0.101"}})"));

    // A file that cannot be read leaves the boards as they are: no board goes.
    std::ofstream(boards.Path(), std::ios::trunc) << "{not json";
    sim.Process().Signal(SIGHUP);
    // Waiting for the refusal proves the reload was tried before watch is stopped.
    ASSERT_TRUE(sim.Process().WaitForStderr("reload refused", START_LIMIT)) << sim.Log();

    watch.Signal(SIGINT);
    // An interrupt is the normal way to end watch, so it exits with 0. Its output is complete only
    // after this wait.
    EXPECT_EQ(watch.Wait(START_LIMIT), 0) << watch.Stderr();
    EXPECT_EQ(Events(watch.Stdout()).size(), events.size()) << watch.Stdout();
    // Three appeared and one went, which leaves two present.
    EXPECT_NE(watch.Stderr().find("2 boards present; 3 appeared, 1 changed, 1 gone"), std::string::npos)
        << watch.Stderr();
}

}  // namespace
}  // namespace quorvane::e2e
