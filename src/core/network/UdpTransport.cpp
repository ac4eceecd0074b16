// SPDX-License-Identifier: MIT
#include "core/network/UdpTransport.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "core/network/ErrorText.h"

namespace quorvane {

// Builds the log texts for failed set-up calls, failed sends and the note before a send, and
// returns them without logging anything.
std::string SetupFailureText(const SetupFailure& failure) {
    const std::string text = GetErrorText(failure.error);
    switch (failure.step) {
        case SetupFailure::Step::Broadcast:
            return "setsockopt() error = '" + text + "'?\n";
        case SetupFailure::Step::ReceiveTimeout:
            return "setsockopt(SO_RCVTIMEO) error = " + text;
        // Leaves the switch to share the final return, which also covers a value outside the enum.
        case SetupFailure::Step::Socket:
            break;
    }
    return "socket() error = " + text;
}

std::string SendFailureText(const SendOutcome& outcome) {
    return "sendto(" + std::to_string(outcome.result) + ") error = " + GetErrorText(outcome.error);
}

std::string SendingNoteText() {
    // The kernel's thread id, as top -H shows it, not the pthread_t handle.
    return "Thread(" + std::to_string(static_cast<unsigned>(::syscall(SYS_gettid))) +
           "): Sending discovery request!";
}

}  // namespace quorvane
