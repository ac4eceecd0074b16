// SPDX-License-Identifier: MIT
#include "ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Starts a program with posix_spawn, follows it by polling waitpid and reads its output back from
// files in a temporary directory. The methods share m_status: it is empty until a waitpid call
// reaps the child, then keeps the exit status, and signals are sent only while it is empty.
// Running, Signal and WaitForText build on Wait, while Suspend polls for itself because it must
// also see stops. The output files are read anew on each call, so they can be searched while the
// child still writes.
extern char** environ;

namespace quorvane::e2e {

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Options& options) {
    // A writable array, because mkdtemp replaces the X's in place with the name it created.
    char pattern[] = "/tmp/quorvane-e2e-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_directory = pattern;

    std::map<std::string, std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::size_t eq = entry.find('=');
        if (eq != std::string::npos) environment[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    // Applied after the inherited variables, so that an option overrides or removes what the test
    // process itself was given.
    for (const auto& [name, value] : options.environment) {
        if (value) {
            environment[name] = *value;
        } else {
            environment.erase(name);
        }
    }
    std::vector<std::string> envText;
    for (const auto& [name, value] : environment) envText.push_back(name + "=" + value);
    // Pointers are taken only once envText is complete, since a later push_back could move the
    // strings; envText and args must outlive the spawn call.
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = m_directory + "/stdout";
    const std::string err = m_directory + "/stderr";
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    switch (options.stdoutTo) {
        case Output::Captured:
            posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0600);
            break;
        case Output::DiskFull:
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
            break;
        case Output::Closed:
            posix_spawn_file_actions_addclose(&actions, 1);
            break;
    }
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn does not search PATH, so argv[0] must be a usable path. It returns the error
    // number itself, which is why strerror gets rc and not errno.
    const int rc = posix_spawn(&m_pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        m_pid = -1;
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    }
}

ChildProcess::~ChildProcess() {
    // A set m_status means the child was reaped and its pid may belong to another process by now,
    // so only an unreaped child is killed. The waitpid afterwards leaves no zombie.
    if (m_pid > 0 && !m_status) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_directory, ignored);
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // A child can be reaped only once, so later calls return the stored status without asking the
    // system again.
    while (!m_status) {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            // An exit with 3 gives 3; an end by SIGTERM (15) gives 128 + 15 = 143.
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return m_status;
}

// Not a pure query: a child found ended is reaped and its status stored. The zero limit still
// allows one waitpid call, without a sleep.
bool ChildProcess::Running() { return !Wait(std::chrono::milliseconds(0)); }

void ChildProcess::Signal(int signal) {
    if (Running()) ::kill(m_pid, signal);
}

bool ChildProcess::Suspend(std::chrono::milliseconds limit) {
    if (!Running()) return false;
    ::kill(m_pid, SIGSTOP);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        // WUNTRACED makes waitpid report a stop as well as an end. Wait leaves it out, so a
        // suspended child counts as running there.
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG | WUNTRACED);
        if (done == m_pid && WIFSTOPPED(status)) return true;
        if (done == m_pid) {
            // This call has reaped the child, so the status must be stored here or Wait could not
            // obtain it any more.
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void ChildProcess::Resume() {
    if (m_pid > 0 && !m_status) ::kill(m_pid, SIGCONT);
}

std::string ChildProcess::Stdout() const { return ReadFile(m_directory + "/stdout"); }
std::string ChildProcess::Stderr() const { return ReadFile(m_directory + "/stderr"); }

bool ChildProcess::WaitForStderr(const std::string& text, std::chrono::milliseconds limit) {
    return WaitForText("/stderr", text, limit);
}

bool ChildProcess::WaitForStdout(const std::string& text, std::chrono::milliseconds limit) {
    return WaitForText("/stdout", text, limit);
}

bool ChildProcess::WaitForText(const char* file, const std::string& text,
                               std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The file is searched before the child's state is checked, so text already written by a
        // child that has since ended is still found.
        if (ReadFile(m_directory + file).find(text) != std::string::npos) return true;
        if (!Running() || std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace quorvane::e2e
