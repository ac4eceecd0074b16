// SPDX-License-Identifier: MIT
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace quorvane::cmdline {

// Help as people read it: each option with the name of its value (--broadcast ADDR), without the
// parser's type and check labels or defaults (the description says the default), and texts
// wrapped to fit 80 columns.
class HelpFormatter final : public CLI::Formatter {
public:
    static constexpr std::size_t LINE_WIDTH = 79;

    HelpFormatter();
    std::string make_option_opts(const CLI::Option* option) const override;
    std::string make_option_desc(const CLI::Option* option) const override;
    std::string make_description(const CLI::App* app) const override;
    std::string make_subcommand(const CLI::App* subcommand) const override;
};

// Breaks text at spaces into lines of at most width characters (a longer word stands alone).
std::string WrapText(const std::string& text, std::size_t width);

}  // namespace quorvane::cmdline
