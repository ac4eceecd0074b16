// SPDX-License-Identifier: MIT
#include <cstdio>
#include <exception>
#include <new>

#include "app/Application.h"

int main(int argc, char** argv) {
    // A failure nothing else caught is named, not an abort.
    try {
        return quorvane::Application().Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("quorvane: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvane: internal failure: %s\n", e.what());
    }
    return 1;
}
