// SPDX-License-Identifier: MIT
#include "cmdline/CommandLine.h"

#include <algorithm>
#include <memory>

#include "cmdline/HelpFormatter.h"
#include "core/Version.h"

namespace quorvane::cmdline {

namespace {

// The parser that kept arguments it has no use for, if any.
const CLI::App* HolderOfExtras(const CLI::App& app) {
    // get_subcommands() without a filter gives the subcommands this line chose. They are searched
    // before app itself, so when both kept something the innermost parser is named.
    for (const CLI::App* sub : app.get_subcommands()) {
        if (const CLI::App* holder = HolderOfExtras(*sub)) return holder;
    }
    // The false counts app's own leftovers without those of its subcommands, so the holder found
    // is the very parser that kept them.
    return app.remaining_size(false) > 0 ? &app : nullptr;
}

// The argument as typed: the parser splits "-v=3" into the flag -v and a leftover "-=3".
std::string AsTyped(const std::string& item, const std::vector<std::string>& typed) {
    if (item.size() < 2 || item[0] != '-' || item[1] == '-') return item;
    for (const std::string& argument : typed) {
        // For "-v=3" the text from index 2, "=3", is compared with the leftover "-=3" from index
        // 1, also "=3", so "-v=3" is returned. The first match in typed order wins.
        if (argument.size() > 2 && argument[0] == '-' && argument[1] != '-' &&
            argument.compare(2, std::string::npos, item, 1) == 0) {
            return argument;
        }
    }
    return item;
}

std::string SubcommandList(const CLI::App& app) {
    std::string list;
    // The empty filter lets every subcommand through, chosen or not.
    const auto subcommands = app.get_subcommands({});
    for (std::size_t i = 0; i < subcommands.size(); ++i) {
        // Three names read "a, b or c", two read "a or b".
        if (i > 0) list += i + 1 == subcommands.size() ? " or " : ", ";
        list += subcommands[i]->get_name();
    }
    return list;
}

// holder: the parser that kept the arguments.
std::string Unexpected(const CLI::App& app, const CLI::App& holder,
                       const std::vector<std::string>& typed) {
    // front() needs at least one leftover, which holds because HolderOfExtras returns only a
    // parser that has some.
    const std::string item = holder.remaining(false).front();
    const std::string shown = AsTyped(item, typed);
    // Only a split argument differs from its leftover. With '=' third, as in "-v=3", a known flag
    // was given a value; a bundle such as "-vx" goes on to be an unknown option.
    if (shown != item && shown.size() > 2 && shown[2] == '=') {
        return "'" + shown + "': " + shown.substr(0, 2) + " takes no value";
    }
    if (!item.empty() && item[0] == '-') return "unknown option '" + shown + "'";
    // A stray word is a mistyped subcommand only if the top-level parser kept it and none was
    // chosen; after a chosen subcommand it is a surplus argument.
    if (&holder == &app && !app.get_subcommands({}).empty() && app.get_subcommands().empty()) {
        return "unknown subcommand '" + item + "': choose " + SubcommandList(app);
    }
    return "unexpected argument '" + item + "'";
}

// Whether app or one of its subcommands has the long option name and it needs a value.
bool TakesValue(const CLI::App& app, const std::string& name) {
    if (const CLI::Option* option = app.get_option_no_throw(name)) {
        // A minimum of zero in either count means the option can stand alone, as a flag does, so
        // the next argument must not be taken for its value.
        if (std::min(option->get_type_size_min(), option->get_items_expected_min()) > 0)
            return true;
    }
    // Chosen or not, all subcommands are searched, because the arguments are looked at here
    // without regard to which subcommand they belong to.
    for (const CLI::App* sub : app.get_subcommands({})) {
        if (TakesValue(*sub, name)) return true;
    }
    return false;
}

}  // namespace

void SetUpCommandLine(CLI::App& app) {
    app.formatter(std::make_shared<HelpFormatter>());
    app.set_help_flag("-h,--help", "Print this help and exit");
    // The version text is put together now, so app must already have its name.
    app.set_version_flag("--version", app.get_name() + " " + VERSION, "Print the version and exit");
}

std::string ParseErrorText(const CLI::App& app, const CLI::ParseError& error,
                           const std::vector<std::string>& typed) {
    // An unknown word also leaves a required subcommand or positional missing; naming the word
    // says more.
    const bool extrasOrMissing = dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr ||
                                 dynamic_cast<const CLI::RequiredError*>(&error) != nullptr;
    if (extrasOrMissing) {
        if (const CLI::App* holder = HolderOfExtras(app)) return Unexpected(app, *holder, typed);
    }
    // A RequiredError raised once a subcommand was chosen concerns something else that is missing,
    // and keeps the parser's text.
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr && app.get_subcommands().empty() &&
        app.get_require_subcommand_min() > 0) {
        return "a subcommand is required: " + SubcommandList(app);
    }
    const std::string text = error.what();
    // The parser's own text for an option given no value names the value's type label.
    const std::string missing = " missing";
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr &&
        text.size() > missing.size() &&
        text.compare(text.size() - missing.size(), missing.size(), missing) == 0) {
        // The option's name stands before the first colon: "--port: 1 required INT missing"
        // becomes "--port needs a value".
        return text.substr(0, text.find(':')) + " needs a value";
    }
    return text;
}

std::string HelpHint(const CLI::App& app) {
    std::string command = app.get_name();
    // Follows the first chosen subcommand at each level down to the innermost, whose help lists
    // the options that matter.
    for (const CLI::App* sub = &app; !sub->get_subcommands().empty();) {
        sub = sub->get_subcommands().front();
        command += " " + sub->get_name();
    }
    return "Run '" + command + " --help' for the options.";
}

std::vector<std::string> EmptyValuesApart(const CLI::App& app,
                                          const std::vector<std::string>& args) {
    std::vector<std::string> apart;
    bool isValue = false;  // the argument is the value of the option before it
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& argument = args[i];
        // A value is copied unexamined, so one that reads "--" or ends in '=' is not mistaken for
        // syntax. This covers just the one argument after the option.
        if (isValue) {
            isValue = false;
            apart.push_back(argument);
            continue;
        }
        if (argument == "--") {
            apart.insert(apart.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        const std::size_t equals = argument.find('=');
        const bool isLong = argument.size() > 2 && argument.compare(0, 2, "--") == 0;
        const bool isShort = argument.size() == 2 && argument[0] == '-' && argument[1] != '-';
        // True only if the first '=' is the last character: "--broadcast=" has it at index 11 and
        // size 12. Without any '=', npos + 1 wraps to 0, which no long argument's size equals.
        if (isLong && equals + 1 == argument.size() &&
            TakesValue(app, argument.substr(0, equals))) {
            apart.push_back(argument.substr(0, equals));
            apart.emplace_back();
            continue;
        }
        // A long option with its value attached has nothing to wait for, and a short one counts
        // only when it is exactly two characters, so "-p80" does not claim the next argument.
        isValue = ((isLong && equals == std::string::npos) || isShort) && TakesValue(app, argument);
        apart.push_back(argument);
    }
    return apart;
}

}  // namespace quorvane::cmdline
