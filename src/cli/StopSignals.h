// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>

namespace quorvane::cli {

// While it lives, SIGINT and SIGTERM do not end the process: a thread of its own takes them and
// calls stop, so that a long-running command ends its loop and says what it did. Null when the
// signals cannot be taken this way (the default action then stays), a thread that cannot be
// started included; it never throws.
std::shared_ptr<void> CatchStopSignals(std::function<void()> stop);

}  // namespace quorvane::cli
