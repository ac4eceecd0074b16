// SPDX-License-Identifier: MIT
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace quorvane::cmdline {

// Gives a program's top-level parser the house conventions: --version printing "PROGRAM
// VERSION" and help by HelpFormatter. Call before adding subcommands: they take the formatter
// over from their parent when they are made.
void SetUpCommandLine(CLI::App& app);

// What is wrong with a refused command line, naming the option, value or subcommand as typed
// ("unknown option '--bogus'", "unknown subcommand 'frob'", "'-v=3': -v takes no value").
// typed: the arguments without the program's name; error: what app.parse threw.
std::string ParseErrorText(const CLI::App& app, const CLI::ParseError& error,
                           const std::vector<std::string>& typed);

// "Run 'PROGRAM [SUBCOMMAND] --help' for the options.", naming the subcommand the line chose.
std::string HelpHint(const CLI::App& app);

// The arguments with each "--option=" of an option that takes a value (in app or any of its
// subcommands) given as "--option" and an empty argument: the parser reads nothing after the
// '=' as no value and would take the next argument for it, even another option. Call once
// every option is added; flags, unknown words, values and what follows "--" are left as typed.
std::vector<std::string> EmptyValuesApart(const CLI::App& app,
                                          const std::vector<std::string>& args);

}  // namespace quorvane::cmdline
