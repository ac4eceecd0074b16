// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "cmdline/CommandLine.h"
#include "cmdline/HelpFormatter.h"
#include "support/HelpText.h"

using namespace quorvane;

namespace {

// Checks the help text of a command line set up by SetUpCommandLine: the names shown for values,
// the column of the descriptions and the wrapping of long texts. The first two tests build a small
// app and search its whole help; the rows at the end call WrapText directly with a width and the
// expected line breaks.
TEST(HelpFormatter, AnOptionWithoutAValueNameIsShownWithItsOwnName) {
    CLI::App app{"", "tool"};
    cmdline::SetUpCommandLine(app);
    int port = 0;
    std::vector<std::string> macs;
    bool dryRun = false;
    app.add_option("--port", port, "A port")->check(CLI::Range(1, 9));
    app.add_option("--ignore-for", macs, "Repeatable");
    app.add_flag("--dry-run", dryRun, "A flag");
    const std::string help = app.help();
    EXPECT_NE(help.find("  --port PORT "), std::string::npos) << help;
    EXPECT_NE(help.find("  --ignore-for IGNORE_FOR ...\n"), std::string::npos) << help;
    EXPECT_NE(help.find("  --dry-run  "), std::string::npos) << help;
    EXPECT_EQ(quorvane::testing::HelpTextFaults(help), std::vector<std::string>{}) << help;
}

TEST(HelpFormatter, LongTextsWrapUnderTheirColumn) {
    CLI::App app{std::string(30, 'd') + " " + std::string(60, 'e'), "tool"};
    cmdline::SetUpCommandLine(app);
    std::string value;
    // 53 columns are left for descriptions: "word" and the long word do not fit on one line.
    app.add_option("--x", value, "word " + std::string(49, 'w') + " x")->type_name("X");
    const std::string help = app.help();
    // 30 letters, a line break, 60 letters and a line break make the 92 characters compared.
    EXPECT_EQ(help.substr(0, 92), std::string(30, 'd') + "\n" + std::string(60, 'e') + "\n") << help;
    // Descriptions start in column 26: "  --x X" takes 7 and the padding the other 19.
    const std::string indent(26, ' ');
    EXPECT_NE(help.find("  --x X" + std::string(19, ' ') + "word\n" + indent + std::string(49, 'w') +
                        " x\n"),
              std::string::npos)
        << help;
}

struct WrapRow {
    const char* name;
    const char* text;
    std::size_t width;
    const char* wrapped;
};

// GoogleTest finds this function by its name and shows the row's name in a failure.
void PrintTo(const WrapRow& row, std::ostream* os) { *os << row.name; }

class WrapTextTest : public ::testing::TestWithParam<WrapRow> {};

TEST_P(WrapTextTest, BreaksAtSpaces) {
    EXPECT_EQ(cmdline::WrapText(GetParam().text, GetParam().width), GetParam().wrapped);
}

// In OneOver "a bc" fills the width of 4 exactly and only "d" moves down. A word longer than the
// width is never cut: "abcdef" gets a line to itself.
INSTANTIATE_TEST_SUITE_P(
    Rows, WrapTextTest,
    ::testing::Values(WrapRow{"Fits", "a bc", 4, "a bc"},
                      WrapRow{"OneOver", "a bc d", 4, "a bc\nd"},
                      WrapRow{"LongWordStandsAlone", "a abcdef b", 4, "a\nabcdef\nb"},
                      WrapRow{"LineBreaksKept", "a\nb c", 9, "a\nb c"},
                      WrapRow{"SpacesCollapse", "a   b", 9, "a b"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
