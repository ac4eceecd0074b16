// SPDX-License-Identifier: MIT
#pragma once

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace quorvane::testing {

// What makes a program's help hard to read, one entry per line at fault: a line wider than 79
// columns, or a parser label (TEXT, INT, FLOAT, REQUIRED, Excludes:, a type after ':', a set of
// choices in braces, "=default") where the options are listed.
inline std::vector<std::string> HelpTextFaults(const std::string& help) {
    static const std::regex label(R"(\b(TEXT|INT|UINT|FLOAT|REQUIRED|Excludes|Needs)\b)");
    std::vector<std::string> faults;
    std::istringstream lines(help);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() > 79) faults.push_back("wider than 79 columns: " + line);
        if (line.rfind("  ", 0) != 0) continue;
        // The option column: up to the gap before the description.
        const std::string column = line.substr(2, line.find("  ", 2) - 2);
        if (std::regex_search(column, label) ||
            column.find_first_of(":{}[]=") != std::string::npos) {
            faults.push_back("parser label: " + line);
        }
    }
    return faults;
}

}  // namespace quorvane::testing
