// SPDX-License-Identifier: MIT
// quorvane-sim: emulated boards for demos, tests and scripts.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "lab/LabCheck.h"
#include "sim/SimArguments.h"
#include "sim/SimProcess.h"

using namespace quorvane;
using namespace quorvane::sim;

namespace {

void Log(const std::string& line) { std::fprintf(stderr, "quorvane-sim: %s\n", line.c_str()); }

// A usage error (status 2) ends with where to look.
int Ended(int code) {
    if (code == 2) std::fputs("Run with --help for the options.\n", stderr);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    const SimEnvironment environment{lab::InsidePrivateLab(), std::random_device{}()};
    const SimArgumentsResult parsed =
        ParseSimArguments(std::vector<std::string>(argv + 1, argv + argc), environment);
    if (!parsed.config) {
        if (parsed.exitCode == 0) {
            std::fputs(parsed.message.c_str(), stdout);
            return 0;
        }
        Log(parsed.message);
        return Ended(parsed.exitCode);
    }
    return Ended(SimProcess(*parsed.config, Log).Run());
}
