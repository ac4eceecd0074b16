// SPDX-License-Identifier: MIT
// quorvane-sim: emulated boards for demos, tests and scripts.
#include <cstdio>
#include <exception>
#include <new>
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

int RunSimulator(int argc, char** argv) {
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

}  // namespace

int main(int argc, char** argv) {
    // No limit of memory or threads ends the simulator without a line saying why.
    try {
        return RunSimulator(argc, argv);
    } catch (const std::bad_alloc&) {
        Log("out of memory");
    } catch (const std::exception& e) {
        Log(std::string("internal failure: ") + e.what());
    }
    return 1;
}
