// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QApplication>
#include <QStyle>

#include "app/AppOptions.h"

using namespace quorvane;

namespace {

// Checks how ParseAppOptions turns a command line into options or into an error text. Each Case
// row holds the arguments without the program name and the expected outcome, and Parses runs once
// for each row. Two separate tests cover the help and version flags, and a real QApplication that
// takes its own options off before the parser runs. The QtOptions value tells the parser whether
// Qt's options are still in the list.
struct Case {
    const char* name;
    QStringList arguments;
    bool ok;
    // The defaults from here on describe a command line without options, so the row "none" gives
    // only its name, its arguments and its result.
    Ipv4Address broadcast = IPV4_LIMITED_BROADCAST;
    bool loopback = false;
    const char* error = "";  // when not ok: the whole text
    QtOptions qt = QtOptions::Removed;
    QStringList interfaces = {};
};

class AppOptionsTest : public ::testing::TestWithParam<Case> {};

TEST_P(AppOptionsTest, Parses) {
    const Case& c = GetParam();
    QString error;
    // The program name goes in front, as in a real argument list.
    const std::optional<AppOptions> options =
        ParseAppOptions(QStringList{"quorvane"} + c.arguments, error, c.qt);
    // Has to stop the test on a mismatch, because the checks at the end read through options.
    ASSERT_EQ(options.has_value(), c.ok) << error.toStdString();
    if (!c.ok) {
        EXPECT_EQ(error.toStdString(), c.error);
        return;
    }
    EXPECT_EQ(options->broadcast, c.broadcast);
    EXPECT_EQ(options->TargetIsLoopback(), c.loopback);
    EXPECT_EQ(options->interfaces, c.interfaces);
}

// Serves two rows of the table, once as still present and once as already taken off, and the test
// with a real QApplication. It mixes one and two dashes, since Qt accepts both.
const QStringList QT_ARGUMENTS = {"-platform", "offscreen", "--style", "fusion",
                                  "-reverse",  "--broadcast", "127.0.0.1"};

INSTANTIATE_TEST_SUITE_P(
    Rows, AppOptionsTest,
    ::testing::Values(
        Case{"none", {}, true},
        Case{"loopback", {"--broadcast", "127.0.0.1"}, true, 0x7F000001u, true},
        Case{"loopback_broadcast", {"--broadcast=127.255.255.255"}, true, 0x7FFFFFFFu, true},
        Case{"lab_lan", {"--broadcast", "192.0.2.255"}, true, 0xC00002FFu, false},
        Case{"shorthand_refused", {"--broadcast", "10.0.1"}, false, 0, false,
             "--broadcast: '10.0.1' is not a dotted IPv4 address (four numbers 0-255, e.g. "
             "192.168.1.255)"},
        Case{"port_refused", {"--broadcast", "127.0.0.1:10004"}, false, 0, false,
             "--broadcast: '127.0.0.1:10004' is not a dotted IPv4 address (four numbers 0-255, "
             "e.g. 192.168.1.255)"},
        Case{"missing_value", {"--broadcast"}, false, 0, false, "--broadcast needs a value"},
        Case{"interfaces_in_order", {"--interface", "lan1", "--interface=lan0"}, true,
             IPV4_LIMITED_BROADCAST, false, "", QtOptions::Removed, {"lan1", "lan0"}},
        Case{"interface_without_name", {"--interface"}, false, 0, false,
             "--interface needs a value"},
        Case{"interface_empty_name", {"--interface="}, false, 0, false,
             "--interface needs an interface name"},
        Case{"unknown_argument", {"--scan"}, false, 0, false, "unknown option '--scan'"},
        Case{"short_with_value_as_typed", {"-v=3"}, false, 0, false, "unknown option '-v=3'"},
        Case{"flag_with_value", {"--version=3"}, false, 0, false,
             "'--version=3': --version takes no value"},
        Case{"stray_word", {"scan"}, false, 0, false, "unexpected argument 'scan'"},
        // Before QApplication has taken them off, Qt's options and their values are left alone.
        Case{"qt_options_still_present", QT_ARGUMENTS, true, 0x7F000001u, true, "",
             QtOptions::Present},
        Case{"qt_options_beside_a_wrong_one", QStringList{"-style", "fusion", "--bogus"}, false, 0,
             false, "unknown option '--bogus'", QtOptions::Present},
        Case{"qt_options_once_taken_off_are_ours_no_more", QT_ARGUMENTS, false, 0, false,
             "unknown option '-platform'"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(AppOptions, HelpAndVersion) {
    QString error;
    EXPECT_TRUE(ParseAppOptions({"quorvane", "--help"}, error)->showHelp);
    EXPECT_TRUE(ParseAppOptions({"quorvane", "-h"}, error)->showHelp);
    EXPECT_TRUE(ParseAppOptions({"quorvane", "--version"}, error)->showVersion);
    // The parser has to step over -style and its value to reach the flag behind them.
    EXPECT_TRUE(
        ParseAppOptions({"quorvane", "-style", "fusion", "--version"}, error, QtOptions::Present)
            ->showVersion);
    const QString usage = AppUsage("quorvane");
    EXPECT_TRUE(usage.startsWith("Usage: quorvane [options]\n")) << usage.toStdString();
    for (const char* option : {"--broadcast <ADDR>", "--help", "--version", "-platform"}) {
        EXPECT_TRUE(usage.contains(option)) << option << "\n" << usage.toStdString();
    }
}

// The program's own order: QApplication takes Qt's options, then the parser sees the rest.
TEST(AppOptions, QtsOwnOptionsReachQtAndTheRestReachesTheParser) {
    // Owns the bytes that argv points into. QApplication needs them for as long as it lives, so
    // storage and argv are declared before it.
    std::vector<QByteArray> storage;
    for (const QString& a : QStringList{"quorvane"} + QT_ARGUMENTS) storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : storage) argv.push_back(a.data());
    // QApplication takes argc by reference and lowers it as it removes options, so it must be a
    // variable that outlives the application.
    int argc = static_cast<int>(argv.size());
    QApplication application(argc, argv.data());
    EXPECT_EQ(QApplication::platformName(), "offscreen");
    EXPECT_EQ(QApplication::style()->name(), "fusion");
    EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
    QString error;
    // What Qt has left by now is the program name and the --broadcast pair.
    const std::optional<AppOptions> options = ParseAppOptions(QApplication::arguments(), error);
    ASSERT_TRUE(options) << error.toStdString();
    EXPECT_EQ(options->broadcast, 0x7F000001u);
}

}  // namespace
