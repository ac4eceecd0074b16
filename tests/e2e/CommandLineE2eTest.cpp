// SPDX-License-Identifier: MIT
// The three programs' command lines as a shell sees them: --version, help and refusals, the
// desktop program's answers on a machine without a display, and output that cannot be written.
#include <gtest/gtest.h>

#include <cerrno>

#include "E2eSupport.h"
#include "core/network/ErrorText.h"

namespace quorvane::e2e {
namespace {

struct Program {
    const char* name;
    std::string path;
};

std::vector<Program> Programs() {
    std::vector<Program> programs = {{"quorvane-cli", QUORVANE_CLI_PATH},
                                     {"quorvane-sim", SimulatorPath()}};
#ifdef QUORVANE_GUI_PATH
    programs.push_back({"quorvane", QUORVANE_GUI_PATH});
#endif
    return programs;
}

// Runs a program to its end with no display to open and no Qt platform chosen.
ProgramResult RunWithoutDisplay(const std::string& path, const std::vector<std::string>& args) {
    ChildProcess::Options options;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        options.environment[name] = std::nullopt;
    }
    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess child(argv, options);
    ProgramResult run;
    run.exitCode = child.Wait(PROGRAM_LIMIT).value_or(-1);
    run.out = child.Stdout();
    run.err = child.Stderr();
    return run;
}

TEST(CommandLine, EveryProgramPrintsItsNameAndTheProjectsVersion) {
    for (const Program& program : Programs()) {
        const ProgramResult run = RunWithoutDisplay(program.path, {"--version"});
        EXPECT_EQ(run.exitCode, 0) << program.name << run.err;
        EXPECT_EQ(run.out, std::string(program.name) + " " + QUORVANE_PROJECT_VERSION + "\n");
        EXPECT_EQ(run.err, "");
    }
}

TEST(CommandLine, EveryProgramNamesAnUnknownOptionAfterItsOwnName) {
    for (const Program& program : Programs()) {
        for (const std::string typed : {"--bogus", "-v=3"}) {
            const ProgramResult run = RunWithoutDisplay(program.path, {typed});
            EXPECT_EQ(run.exitCode, 2) << program.name << " " << typed << run.err;
            EXPECT_EQ(run.err.rfind(std::string(program.name) + ": ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find("'" + typed + "'"), std::string::npos) << run.err;
            EXPECT_EQ(run.out, "");
        }
    }
}

TEST(CommandLine, TheDesktopProgramAnswersWithoutADisplay) {
#ifndef QUORVANE_GUI_PATH
    GTEST_SKIP() << "the desktop program is not built (QUORVANE_GUI=OFF)";
#else
    const ProgramResult help = RunWithoutDisplay(QUORVANE_GUI_PATH, {"-style", "fusion", "--help"});
    EXPECT_EQ(help.exitCode, 0) << help.err;
    EXPECT_EQ(help.out.rfind("Usage: quorvane [options]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--broadcast <ADDR>"), std::string::npos) << help.out;

    // A wrong line beside Qt's own options is refused before any display is needed.
    const ProgramResult wrong =
        RunWithoutDisplay(QUORVANE_GUI_PATH, {"-platform", "xcb", "--broadcast", "10.0.1"});
    EXPECT_EQ(wrong.exitCode, 2) << wrong.err;
    EXPECT_EQ(wrong.err.rfind("quorvane: --broadcast: '10.0.1' is not a dotted IPv4 address", 0),
              0u)
        << wrong.err;

    // Started for its window with nowhere to show it: a message, not Qt's abort (status 134).
    for (const std::vector<std::string>& line :
         {std::vector<std::string>{}, std::vector<std::string>{"-platform", "xcb"},
          std::vector<std::string>{"--platform=xcb:foo"}}) {
        const ProgramResult started = RunWithoutDisplay(QUORVANE_GUI_PATH, line);
        EXPECT_EQ(started.exitCode, 1) << started.err;
        EXPECT_EQ(started.err.rfind("quorvane: no display to open the window on", 0), 0u)
            << started.err;
        EXPECT_EQ(started.out, "");
    }
#endif
}

// Standard output on a full disk or closed, for every command that writes what it found: a
// write error on stderr and status 2, never the status of success; 6 and a word of it once a
// configuration command was sent. Closed, the descriptor must
// not pass to a socket of the program's own, so that its output goes nowhere but fails. The
// boards are on loopback.
TEST(CommandLine, OutputThatCannotBeWrittenIsAWriteErrorAndStatus2) {
    const std::string mac = "02-51-56-00-00-02";
    const std::vector<std::string> commands[] = {
        {"scan", "--timeout", "1"},
        {"scan", "--timeout", "1", "--format", "json"},
        {"scan", "--timeout", "1", "--format", "csv"},
        {"info", mac, "--timeout", "1"},
        {"info", mac, "--timeout", "1", "--format", "json"},
        {"configure", mac, "--timeout", "1", "--port", "4100"},
        // Its lines are written while its socket is open; with no end of its own it must stop
        // at the first write that fails.
        {"watch", "--interval", "1"},
    };
    const struct {
        const char* name;
        ChildProcess::Output to;
        int error;
    } outputs[] = {{"/dev/full", ChildProcess::Output::DiskFull, ENOSPC},
                   {"closed", ChildProcess::Output::Closed, EBADF}};
    for (const auto& output : outputs) {
        for (const std::vector<std::string>& command : commands) {
            std::string line;
            for (const std::string& arg : command) line += arg + " ";
            SCOPED_TRACE(line + "with stdout " + output.name);
            Simulator sim({"--bind", "127.0.0.1", "--count", "3", "--apply-delay-ms", "100"});
            std::vector<std::string> argv = {QUORVANE_CLI_PATH};
            argv.insert(argv.end(), command.begin(), command.end());
            argv.insert(argv.end(), {"--broadcast", "127.0.0.1"});
            ChildProcess::Options options;
            options.stdoutTo = output.to;
            ChildProcess cli(argv, options);
            const bool sends = command.front() == "configure";
            EXPECT_EQ(cli.Wait(PROGRAM_LIMIT), std::optional<int>(sends ? 6 : 2));
            EXPECT_NE(cli.Stderr().find("quorvane-cli: write error: " + GetErrorText(output.error) +
                                        (sends ? "; configuration commands were sent\n" : "\n")),
                      std::string::npos)
                << cli.Stderr();
        }
    }
}

}  // namespace
}  // namespace quorvane::e2e
