// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/network/PosixInterfaceSource.h"

using quorvane::PosixInterfaceSource;

namespace {

bool WriteFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// Makes this process root of a new user and network namespace: only a loopback interface,
// and that one down.
bool EnterEmptyNetwork() {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
    WriteFile("/proc/self/setgroups", "deny");
    return WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

bool SetLoopbackUp() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    ::close(fd);
    return ok;
}

// Runs body in a child process; its exit code: 0 passed, 77 skipped, else the failed step.
int InChild(int (*body)()) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

int CheckEmptyNetwork() {
    if (!EnterEmptyNetwork()) return 77;
    PosixInterfaceSource source;
    const auto usable = [&](bool loopbackCounts) {
        const auto list = source.List();
        return list && quorvane::HasUsableIpv4(*list, loopbackCounts);
    };
    if (usable(true)) return 1;  // lo is down: no address
    if (usable(false)) return 2;
    if (!SetLoopbackUp()) return 3;
    if (!usable(true)) return 4;  // lo up: enough for a loopback scan
    if (usable(false)) return 5;  // but not for one on the LAN
    return 0;
}

TEST(PosixInterfaceSource, LoopbackCountsOnlyForALoopbackScan) {
    const int result = InChild(CheckEmptyNetwork);
    if (result == 77) GTEST_SKIP() << "no user and network namespaces here";
    EXPECT_EQ(result, 0) << "failed at step " << result;
}

}  // namespace
