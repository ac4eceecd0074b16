// SPDX-License-Identifier: MIT
// scan --probe-tcp and info --probe-tcp on a fake network: what the probe answers, in each form,
// and nothing tried or changed without the option.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CliOnFakeNetwork.h"
#include "support/Board.h"

namespace quorvane::testing {
namespace {

// Runs scan and info in process on a fake network of three boards and compares what --probe-tcp
// adds to the table, JSON and CSV forms. SetUp lists the boards' replies and, in the same order,
// the answer each board's TCP port gives. Scan runs one command and returns only that command's
// output, while run.probed collects the endpoints asked about, one entry for each probe. That list
// grows over all the runs of a test, so the counts checked are totals.
class TcpCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        run.replies = {
            Board{.deviceName = "Open"}.Wire(),
            Board{.mac = MacEndingIn(0x4F),
                  .ipAddress = 0xC0A8000B,
                  .deviceName = "Refusing",
                  .tcpPort = 4002}
                .Wire(),
            Board{.mac = MacEndingIn(0x50), .ipAddress = 0xC0A8000C, .deviceName = "Silent"}
                .Wire()};
        // 1.26 has a digit too many on purpose: every form must round it to 1.3. The zeros of the
        // other two answers are no measured times and must show up as null in JSON and as an empty
        // field in CSV.
        run.tcpAnswers = {{TcpState::Open, 1.26}, {TcpState::Refused, 0}, {TcpState::NoAnswer, 0}};
    }
    std::string Scan(std::vector<std::string> more) {
        // A test may scan several times on the same run, and the stream would otherwise still hold
        // the earlier output.
        run.out.str("");
        std::vector<std::string> args = {"scan", "--timeout", "1"};
        args.insert(args.end(), more.begin(), more.end());
        // EXPECT, because ASSERT returns without a value and does not compile in a function that
        // returns a string.
        EXPECT_EQ(run(args), 0) << run.err.str();
        return run.out.str();
    }
    CliOnFakeNetwork run;
};

TEST_F(TcpCheckTest, EachFormCarriesTheAnswerOfEveryBoardsPort) {
    // ordered_json keeps the keys as the document has them. The default json type sorts them by
    // name, and the checks for the first and the last key would then say nothing about the output.
    const auto doc = nlohmann::ordered_json::parse(Scan({"--probe-tcp", "--format", "json"}));
    ASSERT_EQ(run.probed.size(), 1u);
    const std::vector<Ipv4Endpoint> asked = {
        {0xC0A8000A, 10001}, {0xC0A8000B, 4002}, {0xC0A8000C, 10001}};
    // One probe asks about all boards at once, in the order of their replies, each at its own
    // port: 4002 for the second board, 10001 for the two that set none.
    EXPECT_EQ(run.probed.front(), asked);
    const auto& devices = doc.at("devices");
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].at("tcp"),
              nlohmann::ordered_json::parse(R"({"state": "open", "connect_ms": 1.3})"));
    EXPECT_EQ(devices[1].at("tcp"),
              nlohmann::ordered_json::parse(R"({"state": "refused", "connect_ms": null})"));
    EXPECT_EQ(devices[2].at("tcp").at("state"), "no answer");
    // The key comes last, after every key of the form without it.
    EXPECT_EQ(devices[0].items().begin().key(), "mac");
    EXPECT_EQ(std::prev(devices[0].end()).key(), "tcp");

    const std::string csv = Scan({"--probe-tcp", "--format", "csv"});
    // The line end is part of the text searched for, which proves that the two columns are the
    // last ones. The same holds for the rows below.
    EXPECT_NE(csv.find(",interfaces,warnings,tcp_state,tcp_connect_ms\r\n"), std::string::npos)
        << csv;
    EXPECT_NE(csv.find(",open,1.3\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",refused,\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",no answer,\r\n"), std::string::npos) << csv;

    const std::string table = Scan({"--probe-tcp"});
    EXPECT_NE(table.find("  Interface  TCP\n"), std::string::npos) << table;
    EXPECT_NE(table.find("  open 1.3 ms\n"), std::string::npos) << table;
    EXPECT_NE(table.find("  refused\n"), std::string::npos) << table;
}

TEST_F(TcpCheckTest, WithoutTheOptionNothingIsTriedAndTheOutputIsAsBefore) {
    // The word searched for cannot come from a board's name: "Refusing" does not contain
    // "refused".
    for (const std::string format : {"table", "json", "csv"}) {
        const std::string plain = Scan({"--format", format});
        const std::string probed = Scan({"--format", format, "--probe-tcp"});
        EXPECT_EQ(plain.find("refused"), std::string::npos) << format;
        EXPECT_NE(probed.find("refused"), std::string::npos) << format;
    }
    EXPECT_EQ(run.probed.size(), 3u) << "one probe per --probe-tcp, none without";
}

TEST_F(TcpCheckTest, InfoAddsTheLineOrTheKey) {
    ASSERT_EQ(run({"info", "00-0A-1B-2C-3D-4E", "--timeout", "1", "--probe-tcp"}), 0)
        << run.err.str();
    EXPECT_NE(run.out.str().find("\nTCP port 10001: open 1.3 ms\n"), std::string::npos)
        << run.out.str();
    // Without this the JSON parser would meet the text of the first info command and fail.
    run.out.str("");
    ASSERT_EQ(
        run({"info", "00-0A-1B-2C-3D-4E", "--timeout", "1", "--probe-tcp", "--format", "json"}), 0);
    EXPECT_EQ(nlohmann::json::parse(run.out.str()).at("tcp").at("state"), "open");
    ASSERT_EQ(run.probed.size(), 2u);
    EXPECT_EQ(run.probed.back().size(), 1u) << "only the board asked about";
}

}  // namespace
}  // namespace quorvane::testing
