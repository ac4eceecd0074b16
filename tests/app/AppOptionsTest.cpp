// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "app/AppOptions.h"

using namespace quorvane;

namespace {

struct Case {
    const char* name;
    QStringList arguments;
    bool ok;
    Ipv4Address broadcast = IPV4_LIMITED_BROADCAST;
    bool loopback = false;
};

class AppOptionsTest : public ::testing::TestWithParam<Case> {};

TEST_P(AppOptionsTest, Parses) {
    const Case& c = GetParam();
    QString error;
    const std::optional<AppOptions> options =
        ParseAppOptions(QStringList{"quorvane"} + c.arguments, error);
    ASSERT_EQ(options.has_value(), c.ok) << error.toStdString();
    if (!c.ok) {
        EXPECT_FALSE(error.isEmpty());
        return;
    }
    EXPECT_EQ(options->broadcast, c.broadcast);
    EXPECT_EQ(options->TargetIsLoopback(), c.loopback);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AppOptionsTest,
    ::testing::Values(
        Case{"none", {}, true},
        Case{"loopback", {"--broadcast", "127.0.0.1"}, true, 0x7F000001u, true},
        Case{"loopback_broadcast", {"--broadcast=127.255.255.255"}, true, 0x7FFFFFFFu, true},
        Case{"lab_lan", {"--broadcast", "192.0.2.255"}, true, 0xC00002FFu, false},
        Case{"shorthand_refused", {"--broadcast", "10.0.1"}, false},
        Case{"port_refused", {"--broadcast", "127.0.0.1:10004"}, false},
        Case{"missing_value", {"--broadcast"}, false}, Case{"unknown_argument", {"--scan"}, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(AppOptions, HelpAndVersion) {
    QString error;
    EXPECT_TRUE(ParseAppOptions({"quorvane", "--help"}, error)->showHelp);
    EXPECT_TRUE(ParseAppOptions({"quorvane", "--version"}, error)->showVersion);
    EXPECT_TRUE(AppUsage("quorvane").contains("--broadcast ADDR"));
}

}  // namespace
