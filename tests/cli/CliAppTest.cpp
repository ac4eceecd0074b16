// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CliOnFakeNetwork.h"
#include "cli/CommandLog.h"
#include "core/Version.h"
#include "support/Board.h"
#include "support/HelpText.h"

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// Runs the command line in process on a fake network and checks the exit status and what lands on
// each stream. A test sets the replies, interfaces or failures on a CliOnFakeNetwork, calls it
// once with the arguments, then reads out, err and the transport. The transport stays null when a
// command is refused before the network is opened, which both tables of bad arguments check. In
// these tests status 0 is success, 1 means no board was found and 2 is a refused command line or a
// failed set-up. The last test checks instead how a fatal log line ends a process.
struct BadArgs {
    const char* name;
    std::vector<std::string> args;
    const char* mentions;
};

// Makes a failing row print as its name rather than as raw bytes.
void PrintTo(const BadArgs& c, std::ostream* os) { *os << c.name; }

// Adds nothing to the base class; it ties the test body to the table below.
class CliRefusesBadArguments : public ::testing::TestWithParam<BadArgs> {};

TEST_P(CliRefusesBadArguments, WithStatus2NamingTheArgumentAndWithoutScanning) {
    CliOnFakeNetwork run;
    // For the row that asks for eth1: the interface has to exist and be down, or the answer would
    // be the one for an unknown name.
    run.interfaces.push_back(Interface("eth1", 3, 0x0A000001, false));  // down
    EXPECT_EQ(run(GetParam().args), 2);
    EXPECT_NE(run.err.str().find(GetParam().mentions), std::string::npos) << run.err.str();
    EXPECT_EQ(run.transport, nullptr) << "nothing may be sent for a refused command line";
}

// Numbers must be plain decimal digits here. Spellings that a general number parser would take,
// such as 0x5, 1e1 and +2, are refused as firmly as text. The names become test names, so they
// must be unique and purely alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, CliRefusesBadArguments,
    ::testing::Values(
        BadArgs{"ShorthandAddress", {"scan", "--broadcast", "10.0.1"}, "--broadcast"},
        BadArgs{"OctetTooLarge", {"scan", "--broadcast", "10.0.0.256"}, "--broadcast"},
        BadArgs{"HostName", {"scan", "--broadcast", "localhost"}, "--broadcast"},
        BadArgs{"NegativeTimeout", {"scan", "--timeout", "-1"}, "--timeout"},
        BadArgs{"ZeroTimeout", {"scan", "--timeout", "0"}, "--timeout"},
        BadArgs{"TextTimeout", {"scan", "--timeout", "5s"}, "--timeout"},
        BadArgs{"UnknownFormat", {"scan", "--format", "xml"}, "--format"},
        BadArgs{"NoCommand", {}, "subcommand"},
        BadArgs{"HexTimeout", {"scan", "--timeout", "0x5"}, "--timeout"},
        BadArgs{"HexFloatTimeout", {"scan", "--timeout", "0x1p2"}, "--timeout"},
        BadArgs{"ExponentTimeout", {"scan", "--timeout", "1e1"}, "--timeout"},
        BadArgs{"SignedTimeout", {"scan", "--timeout", "+2"}, "--timeout"},
        BadArgs{"UnknownInterface", {"scan", "--interface", "eth7"}, "eth7"},
        BadArgs{"DownInterface", {"scan", "--interface", "eth1"}, "eth1 is down"},
        BadArgs{"NegativeRetries", {"scan", "--retries", "-1"}, "--retries"},
        BadArgs{"HexRetries", {"scan", "--retries", "0x2"}, "--retries"},
        BadArgs{"NegativeExpect", {"scan", "--expect", "-3"}, "--expect"},
        BadArgs{"ZeroExpect", {"info", "00-0A-1B-2C-3D-4E", "--expect", "0"}, "--expect"},
        // One board is all a lookup counts: a second could never answer.
        BadArgs{"InfoExpectsTwo", {"info", "00-0A-1B-2C-3D-4E", "--expect", "2"}, "--expect"},
        BadArgs{"ConfigureExpectsTwo",
                {"configure", "00-0A-1B-2C-3D-4E", "--port", "1", "--expect", "2"},
                "--expect"},
        BadArgs{"ExponentExpect", {"scan", "--expect", "1e3"}, "--expect"},
        BadArgs{"SpacedExpect", {"scan", "--expect", " 3"}, "--expect"},
        BadArgs{"ZeroQuiet", {"scan", "--quiet", "0"}, "--quiet"},
        BadArgs{"SecondBroadcastNotDotted",
                {"configure", "00-0A-1B-2C-3D-4E", "--port", "1", "--broadcast", "10.0.0.255",
                 "--broadcast", "10.1"},
                "--broadcast"},
        // Nothing after the '=' is an empty value, not a call for the next argument.
        BadArgs{"EmptyFormatBeforeAWord", {"scan", "--format=", "json"}, "--format"},
        BadArgs{"EmptyTimeoutBeforeAnOption", {"scan", "--timeout=", "--format=json"}, "--timeout"},
        BadArgs{"UnknownOption", {"scan", "--bogus"}, "--bogus"}),
    [](const auto& info) { return info.param.name; });

struct TypedError {
    const char* name;
    std::vector<std::string> args;
    const char* message;  // after "quorvane-cli: "
    const char* command;  // whose help the last line points to
};

void PrintTo(const TypedError& c, std::ostream* os) { *os << c.name; }

class CliNamesWhatWasTyped : public ::testing::TestWithParam<TypedError> {};

// Unlike the table above, this compares the whole of stderr, so an extra line or a changed word
// fails. The row info --bogus expects "quorvane-cli: unknown option '--bogus'" and then "Run
// 'quorvane-cli info --help' for the options."
TEST_P(CliNamesWhatWasTyped, AfterTheProgramsNameAndBeforeAPointerToTheHelp) {
    CliOnFakeNetwork run;
    EXPECT_EQ(run(GetParam().args), 2);
    EXPECT_EQ(run.err.str(), std::string("quorvane-cli: ") + GetParam().message + "\nRun '" +
                                 GetParam().command + " --help' for the options.\n");
    // Errors must not reach stdout, where a script would take them for results.
    EXPECT_EQ(run.out.str(), "");
    EXPECT_EQ(run.transport, nullptr);
}

// The help pointer names the subcommand whenever one was recognised, even if the wrong option came
// before it, as in -v=3 scan. With none recognised, it names the program alone.
INSTANTIATE_TEST_SUITE_P(
    Table, CliNamesWhatWasTyped,
    ::testing::Values(
        TypedError{"UnknownOption", {"--bogus"}, "unknown option '--bogus'", "quorvane-cli"},
        TypedError{"UnknownSubcommand",
                   {"frob"},
                   "unknown subcommand 'frob': choose scan, info, configure, plan, watch, tty, "
                   "connect or exporter",
                   "quorvane-cli"},
        TypedError{"NoSubcommand",
                   {},
                   "a subcommand is required: scan, info, configure, plan, watch, tty, connect or "
                   "exporter",
                   "quorvane-cli"},
        // The parser splits a short flag with a value into the flag and a leftover "-=3".
        TypedError{"ShortFlagWithAValue",
                   {"scan", "-v=3"},
                   "'-v=3': -v takes no value",
                   "quorvane-cli scan"},
        TypedError{"ShortOptionOfASubcommandBeforeIt",
                   {"-v=3", "scan"},
                   "unknown option '-v=3'",
                   "quorvane-cli scan"},
        TypedError{"UnknownShortOptionAfterAFlag",
                   {"scan", "-vx"},
                   "unknown option '-vx'",
                   "quorvane-cli scan"},
        // The word is named rather than the MAC it leaves missing.
        TypedError{"UnknownOptionWhereTheMacBelongs",
                   {"info", "--bogus"},
                   "unknown option '--bogus'",
                   "quorvane-cli info"},
        TypedError{"MissingMac", {"configure"}, "MAC is required", "quorvane-cli configure"},
        TypedError{"SecondMac",
                   {"info", "00-0A-1B-2C-3D-4E", "00-0A-1B-2C-3D-4F"},
                   "unexpected argument '00-0A-1B-2C-3D-4F'",
                   "quorvane-cli info"},
        TypedError{"MissingValue",
                   {"scan", "--timeout"},
                   "--timeout needs a value",
                   "quorvane-cli scan"},
        // The desktop program refuses its --broadcast in the same words.
        TypedError{"BroadcastNotDotted",
                   {"scan", "--broadcast", "10.0.1"},
                   "--broadcast: '10.0.1' is not a dotted IPv4 address (four numbers 0-255, e.g. "
                   "192.168.1.255)",
                   "quorvane-cli scan"},
        TypedError{"SettingNotDotted",
                   {"configure", "00-0A-1B-2C-3D-4E", "--gateway", "10.0.1"},
                   "--gateway: '10.0.1' is not a dotted IPv4 address (four numbers 0-255, e.g. "
                   "192.168.1.50)",
                   "quorvane-cli configure"},
        TypedError{"UnknownFormat",
                   {"info", "00-0A-1B-2C-3D-4E", "--format", "csv"},
                   "--format: 'csv' is not one of table, json",
                   "quorvane-cli info"}),
    [](const auto& info) { return info.param.name; });

TEST(CliCommandLine, VersionIsTheProgramsNameAndTheBuildsVersion) {
    // In the second case --version stands before a subcommand and wins: the version is printed and
    // no scan starts. Only the first element spells out its type, since the list's type is deduced
    // from it.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--version"}, {"--version", "scan"}}) {
        CliOnFakeNetwork run;
        EXPECT_EQ(run(args), 0);
        EXPECT_EQ(run.out.str(), std::string("quorvane-cli ") + VERSION + "\n");
        EXPECT_EQ(run.err.str(), "");
        EXPECT_EQ(run.transport, nullptr);
    }
}

TEST(CliCommandLine, HelpNamesEachValueWithoutParserLabels) {
    // Pairs a command line with texts its help must contain. The blanks around an option are part
    // of the text: they pin the label after it, so "  --ip ADDR " fails if the parser prints a
    // type name there.
    const std::vector<std::pair<std::vector<std::string>, std::vector<const char*>>> helps = {
        {{"--help"}, {"Usage: quorvane-cli [OPTIONS] SUBCOMMAND", "  --version ", "  scan "}},
        {{"scan", "--help"},
         {"  --broadcast ADDR ", "  --timeout SECONDS ", "  --format FORMAT ", "  -v,--verbose "}},
        {{"info", "--help"}, {"Usage: quorvane-cli info [OPTIONS] MAC", "  MAC "}},
        {{"configure", "--help"},
         {"  --ip ADDR ", "  --dhcp on|off ", "  --name NAME ", "  --port PORT ",
          "  --baud RATE ", "  --no-verify "}},
    };
    for (const auto& [args, shown] : helps) {
        CliOnFakeNetwork run;
        EXPECT_EQ(run(args), 0);
        const std::string help = run.out.str();
        // An empty list is expected; comparing the lists makes a failure print the faults
        // themselves.
        EXPECT_EQ(HelpTextFaults(help), std::vector<std::string>{}) << help;
        for (const char* text : shown) EXPECT_NE(help.find(text), std::string::npos) << text << help;
    }
}

TEST(CliScan, ListsEveryBoardInTheTable) {
    CliOnFakeNetwork run;
    // The first board keeps the defaults of Board for whatever isn't set. The second has another
    // type, 7, which the table shows as Unknown.
    run.replies = {Board{.serialNumber = "SN00000001", .deviceName = "Line 1"}.Wire(),
                   Board{.mac = MacEndingIn(0x4F),
                         .serialNumber = "SN00000002",
                         .ipAddress = 0xC0A8000B,
                         .deviceType = 7,
                         .deviceName = "Press"}
                       .Wire()};
    ASSERT_EQ(run({"scan", "--broadcast", "192.168.1.255"}), 0) << run.err.str();
    // One usable interface and one broadcast address make a single request; 0xC0A801FF is
    // 192.168.1.255.
    ASSERT_EQ(run.transport->sentTo.size(), 1u);
    EXPECT_EQ(run.transport->sentTo[0], (Ipv4Endpoint{0xC0A801FF, ENET_UDP_PORT}));

    const std::string table = run.out.str();
    for (const char* expected :
         {"ZAQENET", "Unknown", "SN00000001", "00-0A-1B-2C-3D-4E", "Line 1", "192.168.0.10",
          "Disabled", "v1.23 2024-05-17", "10001", "9600", "eth0\n"}) {
        EXPECT_NE(table.find(expected), std::string::npos) << expected << " missing in\n" << table;
    }
    // The count would also rise if a long row were wrapped or a note were added below the table.
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 3) << "header and one line per board";
    EXPECT_EQ(run.err.str(), "") << "errors only on stderr, and there were none";
}

TEST(CliScan, JsonHasExactlyTheDocumentedKeysAndValues) {
    CliOnFakeNetwork run;
    run.replies = {Board{.serialNumber = "SN00000001", .deviceName = "Line 1"}.Wire()};
    ASSERT_EQ(run({"scan", "--format", "json"}), 0);
    const auto doc = nlohmann::json::parse(run.out.str());
    ASSERT_EQ(doc.size(), 1u);
    // The size is checked first, because indexing below looks at one board only and would not
    // notice a second.
    ASSERT_EQ(doc["devices"].size(), 1u);
    const auto expected = nlohmann::json::parse(R"({
        "mac": "00-0A-1B-2C-3D-4E", "device_type": 201, "label": "ZAQENET",
        "serial_number": "SN00000001", "device_name": "Line 1", "ip_address": "192.168.0.10",
        "subnet_mask": "255.255.255.0", "gateway": "192.168.0.1", "dhcp": false,
        "firmware_version": "1.23", "firmware_date": "2024-05-17",
        "dsw": [true, false, true, false], "tcp_port": 10001, "baud_code": 3, "baud": 9600,
        "interfaces": ["eth0"], "warnings": []})");
    // Whole objects are compared, so an added key fails as well as a missing or changed one. The
    // order of keys doesn't matter.
    EXPECT_EQ(doc["devices"][0], expected);
}

TEST(CliScan, CsvHasAHeaderRowAndARowPerBoard) {
    CliOnFakeNetwork run;
    run.replies = {Board{.serialNumber = "SN1", .deviceName = "Line, \"one\""}.Wire(),
                   Board{.mac = MacEndingIn(0x4F),
                         .serialNumber = "SN2",
                         .ipAddress = 0xC0A8000B,
                         .deviceName = "Two"}
                       .Wire()};
    ASSERT_EQ(run({"scan", "--format", "csv"}), 0);
    // getline() cuts at the LF only, so the CR of each CR LF stays at the end of the line and is
    // part of the expected text.
    std::istringstream lines(run.out.str());
    std::string header, first, second;
    std::getline(lines, header);
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(
        header,
        "mac,device_type,label,serial_number,device_name,ip_address,subnet_mask,gateway,"
        "dhcp,firmware_version,firmware_date,dsw,tcp_port,baud_code,baud,interfaces,warnings\r");
    // A comma or quote puts the field in quotes, with the inner quotes doubled. The four switches
    // share one field, separated by semicolons, and the comma at the end is followed by the empty
    // warnings.
    EXPECT_EQ(first,
              "00-0A-1B-2C-3D-4E,201,ZAQENET,SN1,\"Line, \"\"one\"\"\",192.168.0.10,"
              "255.255.255.0,192.168.0.1,false,1.23,2024-05-17,On;Off;On;Off,10001,3,9600,eth0,\r");
    // 22 characters cover the MAC, 17 long, and the five of ",201,": enough to show that the
    // second board has its own row.
    EXPECT_EQ(second.substr(0, 22), "00-0A-1B-2C-3D-4F,201,");
}

TEST(CliScan, NoBoardSaysSoOnStderrWithStatus1) {
    CliOnFakeNetwork run;
    EXPECT_EQ(run({"scan", "--timeout", "2"}), 1);
    EXPECT_EQ(run.err.str(), "No devices found\n");
    EXPECT_EQ(run.out.str(), "");
    // The clock is the fake one, so the two seconds pass without a real wait and can be compared
    // exactly.
    EXPECT_EQ(run.clock.Elapsed(), Duration{2000}) << "--timeout sets the listening window";
}

// A script that reads the output finds an empty list, not nothing.
TEST(CliScan, NoBoardGivesAnEmptyDocumentInTheScriptFormats) {
    // The status and the message stay as in table format, so a caller can tell an empty result
    // without parsing it.
    CliOnFakeNetwork json;
    EXPECT_EQ(json({"scan", "--format", "json"}), 1);
    EXPECT_EQ(nlohmann::json::parse(json.out.str()), nlohmann::json::parse(R"({"devices": []})"));
    EXPECT_EQ(json.err.str(), "No devices found\n");

    CliOnFakeNetwork csv;
    EXPECT_EQ(csv({"scan", "--format", "csv"}), 1);
    EXPECT_EQ(
        csv.out.str(),
        "mac,device_type,label,serial_number,device_name,ip_address,subnet_mask,gateway,"
        "dhcp,firmware_version,firmware_date,dsw,tcp_port,baud_code,baud,interfaces,warnings\r\n");
    EXPECT_EQ(csv.err.str(), "No devices found\n");
}

// The label's padding belongs to the activity log's columns, not to the table or scripts.
TEST(CliScan, LabelsWithoutPaddingAndABaudCodeOutsideTheTable) {
    // Type 7 has no label of its own and baud code 9 has no entry in the table, so one board
    // covers both fallbacks.
    const BoardRecord outside = Board{.mac = MacEndingIn(0x4F),
                                     .serialNumber = "SN2",
                                     .ipAddress = 0xC0A8000B,
                                     .deviceType = 7,
                                     .deviceName = "Two",
                                     .baudCode = 9}
                                   .Wire();

    CliOnFakeNetwork json;
    json.replies = {Board{.serialNumber = "SN1", .deviceName = "One"}.Wire(), outside};
    ASSERT_EQ(json({"scan", "--format", "json"}), 0);
    const auto devices = nlohmann::json::parse(json.out.str())["devices"];
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[1]["label"], "Unknown");
    // The rate is null while the raw code is kept beside it, so no information is lost.
    EXPECT_TRUE(devices[1]["baud"].is_null());
    EXPECT_EQ(devices[1]["baud_code"], 9);

    CliOnFakeNetwork csv;
    csv.replies = json.replies;
    ASSERT_EQ(csv({"scan", "--format", "csv"}), 0);
    EXPECT_NE(csv.out.str().find(",Unknown,SN2,Two,"), std::string::npos) << csv.out.str();
    // Reads as baud code 9, an empty rate, the interface and no warnings.
    EXPECT_NE(csv.out.str().find(",9,,eth0,\r\n"), std::string::npos) << "null is an empty field";

    CliOnFakeNetwork table;
    table.replies = json.replies;
    ASSERT_EQ(table({"scan"}), 0);
    const std::string text = table.out.str();
    // The column is as wide as its longest text plus two spaces: ZAQENET has seven letters, so
    // Serial Number starts at column nine. A padded label would push it further right.
    EXPECT_EQ(text.rfind("Type     Serial Number", 0), 0u) << text;
    EXPECT_NE(text.find("\nZAQENET  SN1 "), std::string::npos) << text;
    EXPECT_NE(text.find("\nUnknown  SN2 "), std::string::npos) << text;
    // For the same code 9 the table prints a rate where JSON has null, so the two formats must not
    // be made to share this value.
    EXPECT_NE(text.find(" 115200  eth0\n"), std::string::npos) << "shown as the boards mean it";
}

TEST(CliScan, SocketSetUpFailureIsStatus2WithTheLogLine) {
    CliOnFakeNetwork run;
    // Makes opening the socket fail with EMFILE, whose system text is the end of the expected
    // line.
    run.openFailure = SetupFailure{SetupFailure::Step::Socket, EMFILE};
    EXPECT_EQ(run({"scan"}), 2);
    // The line appears without -v, since errors are printed at every verbosity, and has no program
    // name in front.
    EXPECT_EQ(run.err.str(), "socket() error = Too many open files\n");
}

TEST(CliScan, VerbosePrintsEveryLevelAndQuietPrintsErrorsOnly) {
    CliOnFakeNetwork quiet;
    quiet.replies = {Board{.serialNumber = "SN1", .deviceName = "One"}.Wire()};
    ASSERT_EQ(quiet({"scan"}), 0);
    EXPECT_EQ(quiet.err.str(), "");

    CliOnFakeNetwork verbose;
    verbose.replies = quiet.replies;
    ASSERT_EQ(verbose({"scan", "-v"}), 0);
    // The log goes to stderr even when verbose, so the result on stdout remains usable by itself.
    const std::string log = verbose.err.str();
    EXPECT_NE(log.find(": Sending discovery request!"), std::string::npos) << log;
    // Here the label keeps its padding and two tabs follow it, unlike the label in the table.
    EXPECT_NE(log.find("ZAQENET   \t\tSN1\t00-0A-1B-2C-3D-4E\tOne\n"), std::string::npos) << log;
}

TEST(CliScan, HostileNameIsEscapedInTheTableAndExactInJson) {
    CliOnFakeNetwork table;
    // The name holds a line break followed by what looks like another board's row, a tab and one
    // high ISO-8859-1 byte.
    table.replies = {
        Board{.serialNumber = "SN1", .deviceName = "evil\nZAQENET  fake\t\xE9"}.Wire()};
    ASSERT_EQ(table({"scan"}), 0);
    const std::string text = table.out.str();
    // Two line breaks, for the header and one board: the name could not start a row of its own.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    // Control characters become visible escapes, while the high byte E9 is a letter and becomes
    // its UTF-8 form, C3 A9.
    EXPECT_NE(text.find("evil\\x0AZAQENET  fake\\x09\xC3\xA9"), std::string::npos) << text;

    CliOnFakeNetwork json;
    json.replies = table.replies;
    ASSERT_EQ(json({"scan", "--format", "json"}), 0);
    // Parsing undoes JSON's own escapes, so a script gets the line break and the tab back as they
    // were.
    EXPECT_EQ(nlohmann::json::parse(json.out.str())["devices"][0]["device_name"],
              "evil\nZAQENET  fake\t\xC3\xA9");
}

TEST(CliScan, ProgressOnATerminalIsClearedBeforeTheResult) {
    CliOnFakeNetwork run;
    // Progress is written only when this is set; otherwise the redraws would end up in redirected
    // output.
    run.terminal = true;
    run.replies = {Board{.serialNumber = "SN1", .deviceName = "One"}.Wire()};
    ASSERT_EQ(run({"scan", "--timeout", "2"}), 0);
    const std::string err = run.err.str();
    EXPECT_NE(err.find("Scanning: 2 s left, 1 board found"), std::string::npos) << err;
    // Those four bytes are a carriage return and the sequence that erases to the end of the line,
    // so the last progress text leaves no remains.
    EXPECT_EQ(err.substr(err.size() - 4), "\r\033[K") << "the line is wiped at the end";
}

}  // namespace

namespace {

// A command's log on stderr, ended by the exit main installs.
void LogFatalLineAsACommandDoes() {
    FakeClock clock;
    std::ostringstream out;
    cli::CliEnvironment env{out, std::cerr, false, {}, clock};
    // Ends the process for real, so this function may run only inside a death test; called
    // directly, it would end the whole test program.
    env.endProgram = [](int exitCode) { std::exit(exitCode); };
    cli::CommandLog log(env, false);
    log.Writer().LogPrintf(LogLevel::Terminate, "fatal %d", 7);
}

TEST(CommandLogDeathTest, ANegativeLevelAddsTheLineAndEndsTheProgramWithThatLevel) {
    // The statement runs in a child process, and the test checks how that ended. An exit status
    // keeps only the low eight bits, so -1 arrives as 255. The text is a regular expression, in
    // which each dot matches one character of any kind.
    EXPECT_EXIT(LogFatalLineAsACommandDoes(), ::testing::ExitedWithCode(255),
                "fatal 7\nLog:: Terminating at caller's request...");
}

}  // namespace
