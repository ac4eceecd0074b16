// SPDX-License-Identifier: MIT
#pragma once

namespace quorvane::cli {

// Holds each of descriptors 0-2 that the caller left closed (a shell's >&-) with /dev/null open
// for reading. Left free, the descriptor would go to the next socket or event descriptor the
// program opens, and output meant for it would reach that instead; held, a write fails with
// EBADF, as on the closed descriptor. Called before anything else is opened.
void HoldClosedStandardDescriptors();

}  // namespace quorvane::cli
