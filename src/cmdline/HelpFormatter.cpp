// SPDX-License-Identifier: MIT
#include "cmdline/HelpFormatter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <sstream>

namespace quorvane::cmdline {

namespace {

// The names the parser gives values of its own accord; they say nothing to a reader.
constexpr std::array<std::string_view, 8> GENERIC_TYPE_NAMES = {
    "TEXT", "INT", "UINT", "FLOAT", "NUMBER", "BOOLEAN", "ENUM", "CHAR"};

// The value's name an option declared, or one made of its own name (--port: PORT).
std::string ValueName(const CLI::Option& option) {
    std::string name = option.get_type_name();
    // Check labels follow the type after a colon, so "INT:POSITIVE" becomes "INT". Without a colon
    // the whole name stays.
    name = name.substr(0, name.find(':'));
    const bool generic = std::find(GENERIC_TYPE_NAMES.begin(),
                                                   GENERIC_TYPE_NAMES.end(),
                                                   name) != GENERIC_TYPE_NAMES.end();
    if (!generic) return name;
    // "--gone-after" loses its leading dashes and becomes GONE_AFTER.
    std::string own = option.get_name(false, false);
    own.erase(0, own.find_first_not_of('-'));
    std::transform(own.begin(), own.end(), own.begin(),
                   [](unsigned char c) { return c == '-' ? '_' : std::toupper(c); });
    return own;
}

}  // namespace

std::string WrapText(const std::string& text, std::size_t width) {
    std::string wrapped;
    std::istringstream paragraphs(text);
    std::string paragraph;
    bool firstParagraph = true;
    // Line breaks already in the text are kept, and an empty line stays empty; a single newline at
    // the very end is dropped.
    while (std::getline(paragraphs, paragraph)) {
        if (!firstParagraph) wrapped += '\n';
        firstParagraph = false;
        std::istringstream words(paragraph);
        std::string word, line;
        // Reading by words folds runs of spaces into one and loses indentation.
        while (words >> word) {
            // The 1 is the joining space: at width 10, "abcd" and "efghi" make exactly 10 and
            // share a line. The test for an empty line keeps an overlong word from putting a blank
            // line before itself.
            if (!line.empty() && line.size() + 1 + word.size() > width) {
                wrapped += line + '\n';
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
        }
        // The last line gets no newline; callers add one where they need it.
        wrapped += line;
    }
    return wrapped;
}

// Leaves 79 - 26 = 53 characters for the descriptions beside the names.
HelpFormatter::HelpFormatter() { column_width(26); }

std::string HelpFormatter::make_option_opts(const CLI::Option* option) const {
    // A text set on the option itself wins over the name worked out here. The leading space parts
    // it from the option's name.
    if (!option->get_option_text().empty()) return " " + option->get_option_text();
    // A flag has no value, a positional is its own value's name.
    if (option->get_positional() || option->get_type_name().empty()) return {};
    std::string text = " " + ValueName(*option);
    // An expected maximum this large marks an option that takes any number of values.
    if (option->get_expected_max() >= CLI::detail::expected_max_vector_size) text += " ...";
    return text;
}

std::string HelpFormatter::make_option_desc(const CLI::Option* option) const {
    // The width is worked out from the current column, so changing the column keeps the lines
    // within LINE_WIDTH.
    return WrapText(option->get_description(), LINE_WIDTH - get_column_width());
}

std::string HelpFormatter::make_description(const CLI::App* app) const {
    const std::string description = app->get_description();
    // An empty description gives nothing at all, not even a newline, so the help does not open
    // with a blank line.
    return description.empty() ? std::string() : WrapText(description, LINE_WIDTH) + "\n";
}


std::string HelpFormatter::make_subcommand(const CLI::App* subcommand) const {
    std::ostringstream out;
    // The description is wrapped to the same width as an option's, so both kinds of entry line up.
    CLI::detail::format_help(out, subcommand->get_display_name(true),
                             WrapText(subcommand->get_description(), LINE_WIDTH - get_column_width()),
                             get_column_width());
    return out.str();
}

}  // namespace quorvane::cmdline
