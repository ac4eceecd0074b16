// SPDX-License-Identifier: MIT
#pragma once

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace quorvane::testing {

// Whether word stands in text as a word of its own.
inline bool HoldsWord(const std::string& text, const std::string& word) {
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        const bool startsWord = at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]));
        const bool endsWord =
            end == text.size() || !std::isalnum(static_cast<unsigned char>(text[end]));
        if (startsWord && endsWord) return true;
    }
    return false;
}

// What makes a program's help hard to read, one entry per line at fault: a line wider than 79
// columns, or a parser label (TEXT, INT, FLOAT, REQUIRED, Excludes:, a type after ':', a set of
// choices in braces, "=default") where the options are listed.
inline std::vector<std::string> HelpTextFaults(const std::string& help) {
    std::vector<std::string> faults;
    std::istringstream lines(help);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() > 79) faults.push_back("wider than 79 columns: " + line);
        if (line.rfind("  ", 0) != 0) continue;
        // The option column: up to the gap before the description.
        const std::string column = line.substr(2, line.find("  ", 2) - 2);
        bool labelled = column.find_first_of(":{}[]=") != std::string::npos;
        for (const char* label : {"TEXT", "INT", "UINT", "FLOAT", "REQUIRED", "Excludes", "Needs"}) {
            labelled = labelled || HoldsWord(column, label);
        }
        if (labelled) faults.push_back("parser label: " + line);
    }
    return faults;
}

}  // namespace quorvane::testing
