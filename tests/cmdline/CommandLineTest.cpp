// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <ostream>

#include "cmdline/CommandLine.h"

using namespace quorvane;

namespace {

using Args = std::vector<std::string>;

// Checks EmptyValuesApart, which turns an argument such as --port= into --port and an empty
// argument after it. An app with an option and a flag of its own and a subcommand tells the
// function which names take a value. Each ApartRow holds the arguments typed and those the parser
// should get; for flags, unknown names, values of other options and all that follows "--" the two
// are the same.
struct ApartRow {
    const char* name;
    Args typed;
    Args parsed;  // what the parser is given
    // GoogleTest prints a parameter through this operator; without it a failure would show the
    // bytes of the struct.
    friend std::ostream& operator<<(std::ostream& os, const ApartRow& row) {
        return os << row.name;
    }
};

class EmptyValue : public ::testing::TestWithParam<ApartRow> {};

// A tool with an option and a flag of its own and a subcommand with one of each.
TEST_P(EmptyValue, IsAnArgumentOfItsOwn) {
    CLI::App app{"", "tool"};
    cmdline::SetUpCommandLine(app);
    std::string port, name;
    std::vector<std::string> macs;
    bool quiet = false, dryRun = false;
    app.add_option("--port", port);
    app.add_option("--ignore-for", macs);
    app.add_flag("--quiet", quiet);
    CLI::App* send = app.add_subcommand("send");
    send->add_option("-n,--name", name);
    send->add_flag("--dry-run", dryRun);
    // Nothing is parsed here: the app only describes the options, and the variables bound to them
    // keep their first values.
    EXPECT_EQ(cmdline::EmptyValuesApart(app, GetParam().typed), GetParam().parsed);
}

// For "send --name= --dry-run" the empty argument keeps --dry-run a flag and not the name. The row
// names become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Arguments, EmptyValue,
    ::testing::Values(
        ApartRow{"OptionOfTheTool", {"--port=", "80"}, {"--port", "", "80"}},
        ApartRow{"RepeatableOption", {"--ignore-for=", "--quiet"}, {"--ignore-for", "", "--quiet"}},
        ApartRow{"OptionOfASubcommand",
                 {"send", "--name=", "--dry-run"},
                 {"send", "--name", "", "--dry-run"}},
        ApartRow{
            "ValueGivenAfterTheEquals", {"--port=80", "--name=a="}, {"--port=80", "--name=a="}},
        ApartRow{"FlagLeftToTheParser",
                 {"--quiet=", "send", "--dry-run="},
                 {"--quiet=", "send", "--dry-run="}},
        ApartRow{"UnknownOptionLeftToTheParser", {"--colour="}, {"--colour="}},
        // A value that looks like an option is still the value of the one before it.
        ApartRow{
            "ValueOfALongOption", {"send", "--name", "--port="}, {"send", "--name", "--port="}},
        ApartRow{"ValueOfAShortOption", {"send", "-n", "--port="}, {"send", "-n", "--port="}},
        ApartRow{"AfterTheEndOfOptions", {"send", "--", "--port="}, {"send", "--", "--port="}},
        ApartRow{"NothingButTheEquals", {"--=", "-="}, {"--=", "-="}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
