// SPDX-License-Identifier: MIT
// plan check and plan apply on a fake network whose boards take the commands sent to them.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "CliOnFakeNetwork.h"
#include "support/Board.h"

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// A plan file in a private directory, removed with it.
class PlanFile {
public:
    // m_directory has to be set before the CSV is written, because Path() is built from it. Binary
    // mode keeps the bytes of the CSV exactly as given, which the tests with escapes and control
    // characters need.
    explicit PlanFile(const std::string& csv) {
        char pattern[] = "/tmp/quorvane-plan-test-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_directory = pattern;
        std::ofstream(Path(), std::ios::binary) << csv;
    }
    ~PlanFile() {
        std::error_code ignored;
        // Also takes away the report and whatever else a run left beside the plan.
        std::filesystem::remove_all(m_directory, ignored);
    }
    std::string Path() const { return m_directory + "/plan.csv"; }
    // Only a path: the constructor does not create the file, so a report found there comes from
    // the run or was put there by the test.
    std::string Report() const { return m_directory + "/report.json"; }

private:
    std::string m_directory;
};

// Boards 0x41-0x44 at 192.168.1.41-44, DHCP off; those in ignoring keep their settings.
struct PlanRun : CliOnFakeNetwork {
    // Holds the last byte of the MACs. Obey skips these boards, so a later scan shows them with
    // their old settings.
    std::set<std::uint8_t> ignoring;

    PlanRun() {
        for (std::uint8_t last = 0x41; last <= 0x44; ++last) {
            // The serial number is the last byte in decimal, so 0x41 to 0x44 become SN65 to SN68.
            // The address takes the offset from 0x41 and adds decimal 41: 0x42 gives 192.168.1.42.
            replies.push_back(Board{.mac = MacEndingIn(last),
                                    .serialNumber = "SN" + std::to_string(last),
                                    .ipAddress = 0xC0A80100u + last - 0x41 + 41,
                                    .deviceName = "Board",
                                    .tcpPort = 515}
                                  .Wire());
        }
        // Before each new socket, the boards have taken every command sent so far.
        beforeMake = [this](std::size_t, CliOnFakeNetwork&) {
            for (const auto& t : made) {
                for (const auto& sent : t->sent) Obey(sent);
            }
        };
    }

    // Writes the settings of one sent command into the board with the same MAC. The hook passes in
    // the same commands again before every transport, which is harmless because each one assigns
    // fixed values and the order of sending is kept.
    void Obey(const std::vector<std::uint8_t>& sent) {
        BoardRecord c;
        std::memcpy(&c, sent.data(), ENET_PACKET_SIZE);
        // Anything but a configure command, such as a scan's request, changes nothing.
        if (c.operation != ENET_OP_CONFIGURE || ignoring.count(c.mac[5])) return;
        for (BoardRecord& b : replies) {
            if (std::memcmp(b.mac, c.mac, 6) != 0) continue;
            b.ipAddress = c.ipAddress;
            b.subnetMask = c.subnetMask;
            b.gateway = c.gateway;
            b.dhcp = c.dhcp;
            // The whole field is copied, not just the text up to a terminator, so a shorter name
            // leaves no rest of the longer one behind.
            std::memcpy(b.deviceName, c.deviceName, ENET_NAME_LEN);
            b.tcpPort = c.tcpPort;
            b.baudCode = c.baudCode;
        }
    }

    // Counts the configure commands handed to any transport so far, told from scan requests by the
    // operation byte at offset 6. A command whose send failed is counted as well, which the
    // interruption tests allow for. at() throws if a datagram is too short to have that byte.
    std::size_t CommandsSent() const {
        std::size_t n = 0;
        for (const auto& t : made) {
            for (const auto& d : t->sent) n += d.at(6) == ENET_OP_CONFIGURE ? 1 : 0;
        }
        return n;
    }
};

const char* const kPlan =
    "mac,serial_number,ip_address,device_name,tcp_port,label\n"
    "00-0A-1B-2C-3D-41,SN65,192.168.1.141,Press 1,,ZAQENET\n"
    "00-0A-1B-2C-3D-42,SN66,,Press 2,10001,ZAQENET\n"
    "00-0A-1B-2C-3D-43,,192.168.1.43,Board,515,\n"  // the board's own values: unchanged
    "00-0A-1B-2C-3D-44,,192.168.1.144,,,\n";

TEST(CliPlanApply, SendsOneCommandPerChangedBoardPacedThenWaitsOnceAndVerifiesWithOneScan) {
    PlanFile plan(kPlan);
    PlanRun run;
    ASSERT_EQ(run({"plan", "apply", plan.Path(), "--report", plan.Report(), "--broadcast",
                   "192.168.1.255"}),
              0)
        << run.err.str();
    // The tests below rely on this numbering: transport 0 is the scan, 1 to 3 carry one command
    // each, and 4 is the verifying scan.
    ASSERT_EQ(run.made.size(), 5u) << "scan, three commands, one verifying scan";
    EXPECT_EQ(run.CommandsSent(), 3u);
    // Three commands have two gaps of 2 ms between them; after the last one comes the 3000 ms wait
    // instead of another pause.
    EXPECT_EQ(run.clock.sleeps, (std::vector<Duration>{Duration{2}, Duration{2}, Duration{3000}}))
        << "a pause between commands, one wait before the verifying scan";
    EXPECT_EQ(run.made[1]->sentTo.at(0), (Ipv4Endpoint{0xC0A801FF, ENET_UDP_PORT}));
    EXPECT_NE(run.err.str().find("ignored, no setting: label\n"), std::string::npos) << run.err.str();
    // The first and the last occurrence are at the same position, so the word appears exactly
    // once.
    EXPECT_EQ(run.err.str().find("label"), run.err.str().rfind("label"))
        << "the unknown column is named once, not per row: " << run.err.str();

    const std::string out = run.out.str();
    for (const char* line :
         {"line 2  00-0A-1B-2C-3D-41 (SN65)  configured  ip_address 192.168.1.41 -> "
          "192.168.1.141, device_name \"Board\" -> \"Press 1\"\n",
          "line 3  00-0A-1B-2C-3D-42 (SN66)  configured  device_name \"Board\" -> \"Press 2\", "
          "tcp_port 515 -> 10001\n",
          "line 4  00-0A-1B-2C-3D-43 (SN67)  unchanged\n",
          "4 rows: 3 configured, 1 unchanged, 0 unconfirmed, 0 not found; 3 commands sent\n"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "missing in\n" << out;
    }

    std::ifstream in(plan.Report());
    const nlohmann::json report = nlohmann::json::parse(in);
    ASSERT_EQ(report.at("rows").size(), 4u);
    const nlohmann::json& first = report["rows"][0];
    EXPECT_EQ(first.at("line"), 2);
    EXPECT_EQ(first.at("board").at("mac"), "00-0A-1B-2C-3D-41");
    EXPECT_EQ(first.at("outcome"), "configured");
    // Only settings that differ are listed: the serial number serves to identify the board, and
    // the empty tcp_port cell asks for nothing.
    EXPECT_EQ(first.at("changes"), nlohmann::json::parse(R"({
        "ip_address": {"from": "192.168.1.41", "to": "192.168.1.141"},
        "device_name": {"from": "Board", "to": "Press 1"}})"));
    EXPECT_EQ(report["rows"][1].at("changes").at("tcp_port").at("to"), 10001) << "a number";
    EXPECT_EQ(report["rows"][2].at("outcome"), "unchanged");
    EXPECT_EQ(report.at("summary"),
              nlohmann::json::parse(R"({"configured": 3, "unchanged": 1, "unconfirmed": 0,
                                        "not_found": 0, "refused": 0, "sent": 0,
                                        "send_failed": 0, "not_sent": 0})"));
    EXPECT_EQ(report.at("commands_sent"), 3);
    EXPECT_EQ(report.at("ending"), "completed");

    // The same plan again: every board already matches, so nothing is sent.
    PlanRun again;
    // run.replies already hold the new settings, because the hook applied all three commands
    // before the verifying scan's transport was made.
    again.replies = run.replies;
    EXPECT_EQ(again({"plan", "apply", plan.Path()}), 0) << again.err.str();
    EXPECT_EQ(again.made.size(), 1u) << "only the scan";
    EXPECT_EQ(again.CommandsSent(), 0u);
    EXPECT_TRUE(again.clock.sleeps.empty()) << "no wait when nothing was sent";
    EXPECT_NE(again.out.str().find("4 rows: 0 configured, 4 unchanged"), std::string::npos)
        << again.out.str();
}

// On a computer of two networks each board's command leaves through the network it was heard on
// only, as configure's does, even with a directed broadcast sent through both.
TEST(CliPlanApply, EachCommandGoesThroughTheNetworkItsBoardWasHeardOn) {
    PlanFile plan(kPlan);
    PlanRun run;
    run.interfaces.push_back(Interface("eth1", 3, 0x0A000002));  // 10.0.0.2
    // Sender address and interface index for each board in the order of replies: .41 and .43 are
    // heard on eth0, which is 2, and .42 and .44 on eth1, which is 3.
    run.from = {{0xC0A80129, 2}, {0xC0A8012A, 3}, {0xC0A8012B, 2}, {0xC0A8012C, 3}};
    ASSERT_EQ(run({"plan", "apply", plan.Path(), "--interface", "eth0", "--interface", "eth1",
                   "--broadcast", "192.168.1.255"}),
              0)
        << run.err.str();
    ASSERT_EQ(run.made.size(), 5u) << "scan, three commands, one verifying scan";
    EXPECT_EQ(run.made[0]->sentVia, (std::vector<unsigned>{2, 3})) << "the scan, through both";
    // Boards 0x41, 0x42 and 0x44 need a command; 0x43 already has its row's values.
    const std::vector<unsigned> heardOn = {2, 3, 3};
    // Transport 0 was the scan, so command i is on transport 1 + i. Each must have left through
    // exactly one interface, though both were named on the command line.
    for (std::size_t i = 0; i < heardOn.size(); ++i) {
        EXPECT_EQ(run.made[1 + i]->sentVia, (std::vector<unsigned>{heardOn[i]})) << "command " << i;
    }
    EXPECT_EQ(run.made[4]->sentVia, (std::vector<unsigned>{2, 3})) << "the verifying scan";
}

// One case for CliPlanEnds: kPlan with extraRow appended, run against boards of which those in
// ignoring do not obey. The outcomes are expected in the order of the file's rows, with the extra
// row last.
struct Ending {
    const char* name;
    std::set<std::uint8_t> ignoring;
    std::string extraRow;
    int exitCode;
    std::vector<std::string> outcomes;  // of the report's rows
};
// GoogleTest finds this overload by argument lookup and prints the case's name in messages instead
// of the bytes of the struct.
void PrintTo(const Ending& c, std::ostream* os) { *os << c.name; }

class CliPlanEnds : public ::testing::TestWithParam<Ending> {};

// The exit code is that of the most serious outcome: 4 when a board does not show its new
// settings, 1 when a row has no board, 0 when neither happens. A board that is already as planned
// counts as success.
TEST_P(CliPlanEnds, WithTheStatusOfItsWorstRow) {
    PlanFile plan(std::string(kPlan) + GetParam().extraRow);
    PlanRun run;
    run.ignoring = GetParam().ignoring;
    EXPECT_EQ(run({"plan", "apply", plan.Path(), "--report", plan.Report()}), GetParam().exitCode)
        << run.err.str();
    std::ifstream in(plan.Report());
    const nlohmann::json report = nlohmann::json::parse(in);
    std::vector<std::string> outcomes;
    for (const auto& row : report.at("rows")) outcomes.push_back(row.at("outcome"));
    EXPECT_EQ(outcomes, GetParam().outcomes);
}

// No fake board has a MAC ending in 99, so a row with it is not found. The last case combines both
// kinds of trouble and expects 4, not 1. The names become part of the test names, so they must be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, CliPlanEnds,
    ::testing::Values(
        Ending{"AllConfigured", {}, "", 0, {"configured", "configured", "unchanged", "configured"}},
        Ending{"IgnoringBoardUnconfirmed4", {0x42}, "", 4,
               {"configured", "unconfirmed", "unchanged", "configured"}},
        Ending{"MissingBoardNotFound1", {}, "00-0A-1B-2C-3D-99,,10.9.9.9,,,\n", 1,
               {"configured", "configured", "unchanged", "configured", "not_found"}},
        Ending{"UnconfirmedOutranksNotFound", {0x41}, "00-0A-1B-2C-3D-99,,,,1,\n", 4,
               {"unconfirmed", "configured", "unchanged", "configured", "not_found"}}),
    [](const auto& info) { return info.param.name; });

// The endings of a run that sends. kPlan's rows 2, 3 and 5 need a command (transports 1-3), row 4
// is unchanged; transport 4 is the verifying scan.
struct Interruption {
    const char* name;
    // Called after the PlanRun is built and before the command runs. It installs the hooks that
    // cause the interruption.
    std::function<void(PlanRun& run)> arrange;
    int exitCode;
    std::vector<std::string> outcomes;  // of the report's rows
    std::string ending;                 // the report's
    // Counts only commands that really left; one whose send failed is not included here and is
    // added back when compared with CommandsSent().
    std::size_t commandsSent;
    const char* says;  // on stderr
};
void PrintTo(const Interruption& c, std::ostream* os) { *os << c.name; }

// A signal as the fake clock sleeps for d, or as transport n is made.
void SignalAtSleep(PlanRun& run, Duration d, int which = 1) {
    // The counter lives inside the closure, hence mutable. Only sleeps of exactly d are counted,
    // so the 2 ms pauses and the 3000 ms wait can be hit separately. stopSignal is tested first
    // because calling an empty std::function throws.
    run.clock.onSleep = [&run, d, which, seen = 0](Duration slept) mutable {
        if (slept == d && ++seen == which && run.stopSignal) run.stopSignal();
    };
}
void SignalAtTransport(PlanRun& run, std::size_t at) {
    // The hook already installed is saved and called first. Without it the boards would no longer
    // take their commands once this one replaces it.
    const auto obey = run.beforeMake;
    run.beforeMake = [obey, at](std::size_t n, CliOnFakeNetwork& r) {
        obey(n, r);
        if (n == at && r.stopSignal) r.stopSignal();
    };
}
void FailTransport(PlanRun& run, std::size_t at, std::function<void(FakeTransport&)> fault) {
    // Transports are numbered from 0 in the order they are made. This assignment replaces an
    // earlier afterMake, so one run can carry only one such fault.
    run.afterMake = [at, fault](std::size_t n, FakeTransport& t) {
        if (n == at) fault(t);
    };
}
const auto kSocketFails = [](FakeTransport& t) {
    // EMFILE is the error of a process that has used up its file descriptors; the transport
    // reports it for the step of creating the socket.
    t.openFailure = SetupFailure{SetupFailure::Step::Socket, EMFILE};
};
const char* const kAlreadySent = "configuration commands were already sent (the rows marked sent)";

class CliPlanInterrupted : public ::testing::TestWithParam<Interruption> {};

// Checks one ending from four sides that have to agree: the exit code and message, the commands on
// the fake wire, the JSON report and the printed table.
TEST_P(CliPlanInterrupted, SaysWhatWasSentWritesTheReportAndExits6) {
    const Interruption& c = GetParam();
    PlanFile plan(kPlan);
    // A report from before is already in place, so reading it back below shows whether this run
    // replaced it even though it did not complete.
    std::ofstream(plan.Report()) << "{\"left\": \"by an earlier run\"}\n";
    PlanRun run;
    c.arrange(run);
    EXPECT_EQ(run({"plan", "apply", plan.Path(), "--report", plan.Report()}), c.exitCode)
        << run.err.str();
    EXPECT_NE(run.err.str().find(c.says), std::string::npos) << run.err.str();
    // Commands put on the wire: those that left and those whose send failed; none after a stop.
    EXPECT_EQ(run.CommandsSent(),
              c.commandsSent + std::count(c.outcomes.begin(), c.outcomes.end(), "send_failed"));

    std::ifstream in(plan.Report());
    const nlohmann::json report = nlohmann::json::parse(in);
    std::vector<std::string> outcomes;
    for (const auto& row : report.at("rows")) outcomes.push_back(row.at("outcome"));
    EXPECT_EQ(outcomes, c.outcomes) << "the report is this run's";
    EXPECT_EQ(report.at("ending"), c.ending);
    EXPECT_EQ(report.at("commands_sent"), c.commandsSent);
    // The table says the same, row by row.
    for (std::size_t i = 0; i < c.outcomes.size(); ++i) {
        // An unchanged row ends right after its outcome, while the others are followed by two
        // spaces and their details. The different endings keep one outcome from matching as the
        // beginning of another.
        const std::string outcome =
            "  " + c.outcomes[i] + (c.outcomes[i] == "unchanged" ? "\n" : "  ");
        EXPECT_NE(run.out.str().find("line " + std::to_string(i + 2) + "  00-0A-1B-2C-3D-4" +
                                     std::to_string(i + 1) + " (SN" + std::to_string(65 + i) + ")" +
                                     outcome),
                  std::string::npos)
            << run.out.str();
    }
    // The report's directory is searched for names with ".part-", which must be gone whichever way
    // the run ended.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(plan.Report()).parent_path())) {
        EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos)
            << "no temporary file is left: " << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliPlanInterrupted,
    ::testing::Values(
        Interruption{
            "SignalWhileSending",
            [](PlanRun& run) { SignalAtSleep(run, Duration{2}, 1); },
            6,
            {"sent", "not_sent", "unchanged", "not_sent"},
            "interrupted",
            1,
            "Interrupted: 1 configuration command was already sent (the rows marked sent)"},
        Interruption{"SignalWhileWaiting",
                     [](PlanRun& run) { SignalAtSleep(run, Duration{3000}); },
                     6,
                     {"sent", "sent", "unchanged", "sent"},
                     "interrupted",
                     3,
                     kAlreadySent},
        Interruption{"SignalWhileVerifying",
                     [](PlanRun& run) { SignalAtTransport(run, 4); },
                     6,
                     {"sent", "sent", "unchanged", "sent"},
                     "interrupted",
                     3,
                     kAlreadySent},
        // The verifying scan's socket or request fails: a descriptor limit, an output rule.
        Interruption{"VerifyingSocketFails",
                     [](PlanRun& run) { FailTransport(run, 4, kSocketFails); },
                     6,
                     {"sent", "sent", "unchanged", "sent"},
                     "the verifying scan failed",
                     3,
                     "quorvane-cli: plan: the verifying scan failed; 3 configuration commands"},
        Interruption{"VerifyingRequestCannotLeave",
                     [](PlanRun& run) {
                         // The socket is set up without trouble and only the sending of the scan
                         // request fails, so this reaches the same ending by a later step than the
                         // case above.
                         FailTransport(run, 4, [](FakeTransport& t) { t.sendError = EPERM; });
                     },
                     6,
                     {"sent", "sent", "unchanged", "sent"},
                     "the verifying scan failed",
                     3,
                     kAlreadySent},
        Interruption{"SecondCommandsSocketFails",
                     [](PlanRun& run) { FailTransport(run, 2, kSocketFails); },
                     6,
                     {"sent", "not_sent", "unchanged", "not_sent"},
                     "a socket for the next command could not be set up",
                     1,
                     "1 configuration command was already sent"},
        // Nothing left: status 2, the report written all the same.
        Interruption{"FirstCommandsSocketFails",
                     [](PlanRun& run) { FailTransport(run, 1, kSocketFails); },
                     2,
                     {"not_sent", "not_sent", "unchanged", "not_sent"},
                     "a socket for the next command could not be set up",
                     0,
                     "; nothing was sent"},
        // A command that could not leave is no command sent; the run goes on.
        Interruption{"OneCommandCannotLeave",
                     [](PlanRun& run) {
                         FailTransport(run, 2, [](FakeTransport& t) { t.sendError = ENOBUFS; });
                     },
                     4,
                     {"configured", "send_failed", "unchanged", "configured"},
                     "completed",
                     2,
                     "sendto"}),
    [](const auto& info) { return info.param.name; });

TEST(CliPlanApply, AReportThatCannotBeWrittenIsFoundBeforeAnythingIsSent) {
    PlanFile plan(kPlan);
    const std::string directory = std::filesystem::path(plan.Report()).parent_path();
    // The first path lies in a directory that does not exist, the second is itself a directory.
    // Both are detected before the scan, because after sending it would be too late to refuse.
    for (const std::string& report : {directory + "/no/such/dir/r.json", directory}) {
        PlanRun run;
        EXPECT_EQ(run({"plan", "apply", plan.Path(), "--report", report}), 2) << report;
        EXPECT_TRUE(run.made.empty()) << "not even the scan: " << report;
        EXPECT_NE(run.err.str().find("cannot write the report " + report + ": "), std::string::npos)
            << run.err.str();
        EXPECT_NE(run.err.str().find("nothing sent"), std::string::npos) << run.err.str();
    }
}

TEST(CliPlanApply, SignalsThatCannotBeTakenRefuseBeforeSending) {
    PlanFile plan(kPlan);
    PlanRun run;
    // Makes the taking of signals fail. Without it a signal could end the run between commands
    // with no record of which boards were changed, so the command refuses with status 2.
    run.signalsTakable = false;
    EXPECT_EQ(run({"plan", "apply", plan.Path()}), 2);
    EXPECT_EQ(run.CommandsSent(), 0u);
    EXPECT_NE(run.err.str().find("SIGINT and SIGTERM cannot be taken"), std::string::npos);
}

TEST(CliPlanApply, AnUnconfirmedRowShowsWhatTheBoardReports) {
    PlanFile plan(kPlan);
    PlanRun run;
    run.ignoring = {0x42};
    ASSERT_EQ(run({"plan", "apply", plan.Path(), "--report", plan.Report()}), 4);
    EXPECT_NE(run.out.str().find("    device_name: sent \"Press 2\", board reports \"Board\"\n"
                                 "    tcp_port: sent 10001, board reports 515\n"),
              std::string::npos)
        << run.out.str();
    std::ifstream in(plan.Report());
    const nlohmann::json report = nlohmann::json::parse(in);
    EXPECT_EQ(report["rows"][1].at("differences"), nlohmann::json::parse(R"({
        "device_name": {"sent": "Press 2", "reported": "Board"},
        "tcp_port": {"sent": 10001, "reported": 515}})"))
        << "in the scan's form, as the changes are";
}

TEST(CliPlanApply, BadCellsEndWithStatus2BeforeAnythingIsSentOrScanned) {
    // One bad cell in each row: an address of three parts and a baud rate that is not offered.
    // Both are reported together, so reading does not stop at the first problem. Columns are
    // counted from 1 and lines include the header.
    PlanFile plan("mac,ip_address,baud\n00-0A-1B-2C-3D-41,10.0.1,9600\n00-0A-1B-2C-3D-42,,9601\n");
    PlanRun run;
    EXPECT_EQ(run({"plan", "apply", plan.Path()}), 2);
    EXPECT_TRUE(run.made.empty()) << "not even a scan";
    const std::string err = run.err.str();
    EXPECT_NE(err.find(plan.Path() + ":2: column 2 (ip_address): '10.0.1' is not"), std::string::npos) << err;
    EXPECT_NE(err.find(plan.Path() + ":3: column 3 (baud): 9601 not in"), std::string::npos) << err;
    EXPECT_NE(err.find("2 problems, nothing sent"), std::string::npos) << err;

    PlanRun missing;
    // A plan file that does not exist is status 2 as well, for check as for apply.
    EXPECT_EQ(missing({"plan", "check", plan.Path() + ".none"}), 2);
    EXPECT_NE(missing.err.str().find("cannot read"), std::string::npos) << missing.err.str();
}

TEST(CliPlanApply, AConflictRefusesThePlanWithStatus2AfterTheScanAndSendsNothing) {
    PlanFile plan(
        "mac,ip_address\n00-0A-1B-2C-3D-41,192.168.1.200\n00-0A-1B-2C-3D-42,192.168.1.44\n");
    PlanRun run;
    run.interfaces = {Interface("eth0", 2, 0xC0A801C8u)};  // 192.168.1.200
    // The scan has to run first, as only its replies tell who holds an address. The refusal covers
    // the whole plan, and the report is still written.
    EXPECT_EQ(run({"plan", "apply", plan.Path(), "--report", plan.Report()}), 2);
    EXPECT_EQ(run.made.size(), 1u) << "the scan only";
    EXPECT_EQ(run.CommandsSent(), 0u);
    const std::string err = run.err.str();
    EXPECT_NE(err.find("the plan is refused, nothing was sent:\n"
                       "  line 2: the address 192.168.1.200 is this computer's (eth0)\n"
                       "  line 3: the address 192.168.1.44 is held by the board 00-0A-1B-2C-3D-44, "
                       "which is not in the plan\n"),
              std::string::npos)
        << err;
    std::ifstream in(plan.Report());
    const nlohmann::json report = nlohmann::json::parse(in);
    EXPECT_EQ(report["rows"][0].at("outcome"), "refused");
    EXPECT_EQ(report["rows"][0].at("conflicts").size(), 1u);
    EXPECT_EQ(report.at("summary").at("refused"), 2);
}

// Two boards with one MAC and identical replies, told apart only by the address they answer
// from: the scan's sources must reach the plan, or one of them gets the other's command.
TEST(CliPlanApply, ABoardHeardFromTwoSendersIsAmbiguousAndRefused) {
    // The row has no serial number, and it could not help here: both replies carry the same one.
    PlanFile plan("mac,tcp_port\n00-0A-1B-2C-3D-41,10001\n");
    PlanRun run;
    run.afterMake = [&run](std::size_t n, FakeTransport& t) {
        if (n == 0) t.AddReply(Duration{50}, run.replies[0], {0xC0A80163u, ENET_UDP_PORT});
    };
    EXPECT_EQ(run({"plan", "apply", plan.Path()}), 2);
    EXPECT_NE(run.err.str().find("line 2: 2 boards answered with MAC 00-0A-1B-2C-3D-41"),
              std::string::npos)
        << run.err.str();
    EXPECT_EQ(run.CommandsSent(), 0u);
}

// Regression: the plan reader took the CSV's escapes literally, so an unchanged scan's CSV
// applied "configured" every board with a backslash, doubling it each round.
TEST(CliPlanApply, AnUnchangedScanCsvAppliedBackSendsNothing) {
    PlanRun scan;
    // The lengths include the terminating NUL, so nothing of the old value follows the new text.
    // Between them the three values hold backslashes, a tab, a comma and quotes, the characters
    // that CSV quoting or escaping has to carry through unchanged.
    std::memcpy(scan.replies[0].deviceName, "C:\\dir", 7);
    std::memcpy(scan.replies[1].deviceName, "tab\there\0", 10);
    std::memcpy(scan.replies[2].serialNumber, "S\\N,\"3\"", 8);
    ASSERT_EQ(scan({"scan", "--format", "csv"}), 0) << scan.err.str();
    PlanFile plan(scan.out.str());
    PlanRun run;
    // The second run sees the same boards the CSV was made from, so any difference it finds would
    // come from writing or reading the CSV.
    run.replies = scan.replies;
    EXPECT_EQ(run({"plan", "apply", plan.Path()}), 0) << run.err.str();
    EXPECT_EQ(run.CommandsSent(), 0u);
    EXPECT_NE(run.out.str().find("4 rows: 0 configured, 4 unchanged"), std::string::npos)
        << run.out.str();
}

// Regression: --expect 1 or --quiet ended the scan before a late board answered, and the plan
// gave its address to another board.
TEST(CliPlanApply, ABoardAnsweringLateStillCountsInTheConflictCheck) {
    PlanFile plan("mac,ip_address\n00-0A-1B-2C-3D-41,192.168.1.99\n");
    const auto lateBoard = [](PlanRun& run) {
        run.afterMake = [](std::size_t n, FakeTransport& t) {
            if (n != 0) return;
            t.AddReply(Duration{4000},
                       Board{.mac = MacEndingIn(0x50), .ipAddress = 0xC0A80163u}.Wire(),
                       {0xC0A80163u, ENET_UDP_PORT}, 2);
        };
    };
    PlanRun run;
    lateBoard(run);
    EXPECT_EQ(run({"plan", "apply", plan.Path()}), 2);
    EXPECT_NE(run.err.str().find("the address 192.168.1.99 is held by the board "
                                 "00-0A-1B-2C-3D-50, which is not in the plan"),
              std::string::npos)
        << run.err.str();
    EXPECT_EQ(run.CommandsSent(), 0u);
    // Both options would let a scan finish before the late reply. Since a plan cannot be checked
    // against boards that were not heard, plan apply does not accept them and stops before a
    // transport is made.
    for (const std::vector<std::string>& rule :
         {std::vector<std::string>{"--expect", "1"}, {"--quiet", "0.5"}}) {
        PlanRun early;
        lateBoard(early);
        std::vector<std::string> args = {"plan", "apply", plan.Path()};
        args.insert(args.end(), rule.begin(), rule.end());
        EXPECT_EQ(early(args), 2) << rule[0];
        EXPECT_TRUE(early.made.empty()) << rule[0] << " is refused before the scan";
    }
}

// Regression: commands went in row order, and a board that ignored its command kept the address
// another board of the plan then took, unmentioned.
TEST(CliPlanApply, ABoardLeavesAnAddressBeforeAnotherTakesItAndASharedOneIsNamed) {
    // 0x41 is to get .42, which 0x42 still holds until it moves to .50. The rows name them in the
    // wrong order for that, so the commands have to be sent in the reverse order of the file.
    PlanFile chain(
        "mac,ip_address\n00-0A-1B-2C-3D-41,192.168.1.42\n00-0A-1B-2C-3D-42,192.168.1.50\n");
    PlanRun run;
    ASSERT_EQ(run({"plan", "apply", chain.Path()}), 0) << run.err.str();
    ASSERT_EQ(run.made.size(), 4u);
    // Transport 1 carries the first command; the byte at offset 5 of its mac field tells which
    // board it is for.
    EXPECT_EQ(run.made[1]->sent.at(0).at(offsetof(BoardRecord, mac) + 5), 0x42)
        << "the board leaving 192.168.1.42 first";

    // Two boards exchanging addresses form a circle, so no order of sending avoids a moment with a
    // shared address. As 0x42 ignores its command, 0x41 arrives at .42 while 0x42 is still there,
    // and the run must name both boards on stderr and in the report.
    PlanFile swap(
        "mac,ip_address\n00-0A-1B-2C-3D-41,192.168.1.42\n00-0A-1B-2C-3D-42,192.168.1.41\n");
    PlanRun ignored;
    ignored.ignoring = {0x42};
    EXPECT_EQ(ignored({"plan", "apply", swap.Path(), "--report", swap.Report()}), 4);
    const std::string shared =
        "the address 192.168.1.42 is held by 2 boards: 00-0A-1B-2C-3D-41, 00-0A-1B-2C-3D-42";
    EXPECT_NE(ignored.err.str().find("quorvane-cli: plan: after the commands, " + shared),
              std::string::npos)
        << ignored.err.str();
    std::ifstream in(swap.Report());
    EXPECT_EQ(nlohmann::json::parse(in).at("address_conflicts"), nlohmann::json::array({shared}));
}

// Regression: a serial number holding ESC [2J cleared the terminal in a refusal, and cells and
// headers were echoed raw in errors.
TEST(CliPlanApply, BoardTextsAndCellsInMessagesCannotActOnTheTerminal) {
    PlanRun run;
    // Overwrites exactly the four characters of "SN65", so the NUL after them still ends the text.
    std::memcpy(run.replies[0].serialNumber, "\x1B[2J", 4);
    // The serial number in the cell differs from the board's, which makes the refusal quote both
    // texts: one from the network and one from the file.
    PlanFile plan("mac,serial_number,tcp_port\n00-0A-1B-2C-3D-41,SN\x1B]0;x\x07,1\n");
    EXPECT_EQ(run({"plan", "apply", plan.Path()}), 2);
    // Control characters in a column name and in a MAC cell, both of which are quoted while the
    // file is read.
    PlanFile cells("mac,\x1B[31mred,tcp_port\n\x1B[2J,,1\n");
    PlanRun bad;
    EXPECT_EQ(bad({"plan", "check", cells.Path()}), 2);
    // Here the text is valid as a serial number but no board has it, so it reaches the message for
    // a missing board and the status is 1.
    PlanFile bySerial("serial_number,tcp_port\n\x1B[2J,1\n");
    PlanRun missing;
    EXPECT_EQ(missing({"plan", "check", bySerial.Path()}), 1);
    // The raw ESC and BEL bytes must be absent from all three messages. The checks after the loop
    // then look for their visible form, \x1B and \x07, so dropping the characters silently would
    // fail as well.
    for (const std::string& err : {run.err.str(), bad.err.str(), missing.err.str()}) {
        EXPECT_EQ(err.find('\x1B'), std::string::npos) << err;
        EXPECT_EQ(err.find('\x07'), std::string::npos) << err;
    }
    EXPECT_NE(run.err.str().find("has serial number \\x1B[2J, the plan says SN\\x1B]0;x\\x07"),
              std::string::npos)
        << run.err.str();
    EXPECT_NE(bad.err.str().find("ignored, no setting: \\x1B[31mred"), std::string::npos)
        << bad.err.str();
    EXPECT_NE(bad.err.str().find("'\\x1B[2J' is not a MAC address"), std::string::npos)
        << bad.err.str();
    EXPECT_NE(missing.err.str().find("no board with serial number \\x1B[2J answered"),
              std::string::npos)
        << missing.err.str();
}

TEST(CliPlanApply, DryRunShowsEachRowAndSendsNothing) {
    // The added row names a MAC that no board has. It gives status 1 even in a dry run, and the
    // other rows are still shown in full.
    PlanFile plan(std::string(kPlan) + "00-0A-1B-2C-3D-99,,,,1,\n");
    PlanRun run;
    EXPECT_EQ(run({"plan", "apply", plan.Path(), "--dry-run"}), 1) << "a row has no board";
    // Only the first scan is made; with nothing sent there is nothing to verify.
    EXPECT_EQ(run.made.size(), 1u);
    EXPECT_EQ(run.out.str(),
              "line 2: 00-0A-1B-2C-3D-41 (SN65): ip_address 192.168.1.41 -> 192.168.1.141, "
              "device_name \"Board\" -> \"Press 1\"\n"
              "line 3: 00-0A-1B-2C-3D-42 (SN66): device_name \"Board\" -> \"Press 2\", tcp_port "
              "515 -> 10001\n"
              "line 4: 00-0A-1B-2C-3D-43 (SN67): unchanged\n"
              "line 5: 00-0A-1B-2C-3D-44 (SN68): ip_address 192.168.1.44 -> 192.168.1.144\n"
              "line 6: MAC 00-0A-1B-2C-3D-99: not found\n");

    PlanFile found(kPlan);
    PlanRun all;
    EXPECT_EQ(all({"plan", "apply", found.Path(), "--dry-run"}), 0);
}

TEST(CliPlanCheck, ScansAndSaysWhatWouldChangeOrChecksTheFileAlone) {
    PlanFile plan(std::string(kPlan) + "00-0A-1B-2C-3D-99,,,,1,\n");
    PlanRun run;
    EXPECT_EQ(run({"plan", "check", plan.Path()}), 1);
    // Of the five rows four have a board; one of those already matches its row, which leaves three
    // to change.
    EXPECT_NE(run.out.str().find("5 rows, 4 boards found, 3 to change, 1 not found"),
              std::string::npos)
        << run.out.str();
    EXPECT_EQ(run.CommandsSent(), 0u);

    PlanRun offline;
    // The row for the missing board does not count here: without a scan only the cells are judged,
    // and they are all valid, so the status is 0.
    EXPECT_EQ(offline({"plan", "check", plan.Path(), "--offline"}), 0);
    EXPECT_TRUE(offline.made.empty());
    EXPECT_NE(offline.out.str().find("5 rows, every cell valid"), std::string::npos);
}

TEST(CliPlanApply, ShowsProgressOnATerminal) {
    PlanFile plan(kPlan);
    PlanRun run;
    // Makes the run believe its output goes to a terminal, which the progress line is meant for.
    run.terminal = true;
    ASSERT_EQ(run({"plan", "apply", plan.Path(), "--pace", "0"}), 0);
    EXPECT_NE(run.err.str().find("Sending: 3 of 3 commands"), std::string::npos) << run.err.str();
    // With a pace of 0 the pauses between commands vanish altogether instead of being recorded as
    // sleeps of zero; the wait before the verifying scan remains.
    EXPECT_TRUE(run.clock.sleeps == std::vector<Duration>{Duration{3000}}) << "--pace 0";
}

}  // namespace
