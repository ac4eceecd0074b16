// SPDX-License-Identifier: MIT
#include "core/network/ErrorText.h"

#include <cerrno>
#include <cstring>

namespace quorvane {

std::string GetErrorText(int code) {
    if (code == -1) code = errno;
    char buffer[200];
    // The GNU strerror_r may return a static text instead of filling the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return text;
}

}  // namespace quorvane
