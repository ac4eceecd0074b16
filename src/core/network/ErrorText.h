// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace quorvane {

// The system's message text for an errno value; -1 stands for the calling thread's errno.
// Returned by value: the text is never shared between threads.
std::string GetErrorText(int code);

}  // namespace quorvane
