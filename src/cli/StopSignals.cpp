// SPDX-License-Identifier: MIT
#include "cli/StopSignals.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <exception>
#include <thread>

namespace quorvane::cli {

namespace {

// Turns SIGINT and SIGTERM into calls of a callback on an ordinary thread, where it is not bound
// by the limits of a signal handler. CatchStopSignals blocks both signals, opens a signalfd for
// them and an eventfd for waking, and hands both to a SignalThread, which then owns them. The
// thread polls the two until the destructor writes to the eventfd. The destructor waits for a
// callback in progress, so the callback must not release the guard itself.
class SignalThread {
public:
    SignalThread(int signalFd, int wakeFd, sigset_t previous, std::function<void()> stop)
        : m_signalFd(signalFd), m_wakeFd(wakeFd), m_previous(previous), m_stop(std::move(stop)) {
        m_thread = std::thread([this] { Loop(); });
    }
    ~SignalThread() {
        const std::uint64_t one = 1;
        if (::write(m_wakeFd, &one, sizeof one) < 0) {
            // The thread then ends with the process; nothing else can be done here.
        }
        // The join comes before the closing, or the thread could poll a descriptor number already
        // given to something else.
        m_thread.join();
        ::close(m_signalFd);
        ::close(m_wakeFd);
        // Sets the mask of the thread that runs the destructor, so the guard belongs on the thread
        // that made it. Last, because a signal still pending acts as soon as it is unblocked.
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }

private:
    void Loop() {
        for (;;) {
            pollfd fds[2] = {{m_signalFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
            // A failed poll, for one interrupted by a signal, leaves nothing to read and is simply
            // repeated.
            if (::poll(fds, 2, -1) < 0) continue;
            // The wake-up is looked at first: once the guard is ending, stop is not called for a
            // signal that arrived with it.
            if (fds[1].revents & POLLIN) return;
            signalfd_siginfo info{};
            // The descriptor does not block, so if the signal is gone by now the read fails and
            // the loop polls again. Each signal read calls stop, a second Ctrl+C too.
            if (::read(m_signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                m_stop();
            }
        }
    }

    int m_signalFd;
    int m_wakeFd;
    sigset_t m_previous;
    std::function<void()> m_stop;
    std::thread m_thread;
};

}  // namespace

std::shared_ptr<void> CatchStopSignals(std::function<void()> stop) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigset_t previous;
    // Blocked before the thread starts, since a new thread inherits the mask and signalfd gets
    // only signals that are not delivered the usual way. Threads already running keep their own
    // mask and could still take the signal, so this call belongs before they start.
    if (pthread_sigmask(SIG_BLOCK, &signals, &previous) != 0) return nullptr;
    const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
    const int wakeFd = eventfd(0, EFD_CLOEXEC);
    if (signalFd < 0 || wakeFd < 0) {
        if (signalFd >= 0) ::close(signalFd);
        if (wakeFd >= 0) ::close(wakeFd);
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return nullptr;
    }
    // When the constructor throws, the destructor does not run, so the descriptors and the mask
    // must be put back here.
    try {
        return std::make_shared<SignalThread>(signalFd, wakeFd, previous, std::move(stop));
    } catch (const std::exception&) {
        // No thread (a memory or process limit): the caller learns it from the null guard.
        ::close(signalFd);
        ::close(wakeFd);
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return nullptr;
    }
}

}  // namespace quorvane::cli
