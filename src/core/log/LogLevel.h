// SPDX-License-Identifier: MIT
#pragma once

namespace quorvane {

// How much a log line matters. A writer's threshold is a level too: a line below it is dropped,
// the two compared as unsigned numbers, so a negative level passes every threshold and a
// negative threshold drops every non-negative level. Values between the named ones are allowed
// (LogLevel{5}); thresholds above 10 are stored as 10.
enum class LogLevel : int {
    // Any negative level: the line is written, then the program ends with the level as its exit
    // code (see LogTerminationHandler). Terminate is the one to use; the value is the exit code.
    Terminate = -1,
    Note = 0,   // hidden at the usual threshold of Shown
    Shown = 1,  // device lines and error lines: what the user is to see
};

}  // namespace quorvane
