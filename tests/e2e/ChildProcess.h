// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::e2e {

// A program run by a test, its output captured in files of a private directory. The destructor
// kills a child still running, so that a failed test never leaves a simulator behind to answer
// the next one.
class ChildProcess {
public:
    // Where the child's standard output goes: a file that Stdout reads, /dev/full (every write
    // fails as on a full disk), or nowhere (the descriptor closed, as a shell's >&- leaves it).
    enum class Output { Captured, DiskFull, Closed };

    struct Options {
        // Variables to set (value) or remove (nullopt) in the child's environment.
        std::map<std::string, std::optional<std::string>> environment;
        Output stdoutTo = Output::Captured;
    };

    ChildProcess(const std::vector<std::string>& argv, const Options& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The exit status (128 + N after signal N), or nullopt when the child still runs at the
    // deadline.
    std::optional<int> Wait(std::chrono::milliseconds limit);
    bool Running();
    void Signal(int signal);
    // Stops the child (SIGSTOP) and waits until the system reports it stopped; false when it
    // ended or the limit passed first. Resume lets it go on.
    bool Suspend(std::chrono::milliseconds limit);
    void Resume();

    std::string Stdout() const;
    std::string Stderr() const;
    // Waits until stderr holds text; false when the child ends or the limit passes first.
    bool WaitForStderr(const std::string& text, std::chrono::milliseconds limit);
    bool WaitForStdout(const std::string& text, std::chrono::milliseconds limit);

private:
    bool WaitForText(const char* file, const std::string& text, std::chrono::milliseconds limit);

    std::string m_directory;
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

}  // namespace quorvane::e2e
