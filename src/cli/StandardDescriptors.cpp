// SPDX-License-Identifier: MIT
#include "cli/StandardDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quorvane::cli {

void HoldClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is fd itself unless a lower one is closed too, and those
        // were held first.
        const int held = ::open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd) {
            (void)::dup2(held, fd);
            ::close(held);
        }
    }
}

}  // namespace quorvane::cli
