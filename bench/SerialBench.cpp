// SPDX-License-Identifier: MIT
// quorvane-serial-bench: measures one tty bridge (quorvane-cli tty or socat) from the
// application's side, against quorvane-sim's serial side. Run by bench/serial-bench in the lab.
//   throughput LINK DEVICE PID MIB  MIB mebibytes each way at once, LINK (the bridge's tty)
//                                against DEVICE (the simulated board's pty); the bridge's CPU
//                                (PID) per MiB carried
//   rtt LINK COUNT               one byte to an echoing board and back, COUNT times
//   back LINK SIM_PID REFUSE_MS  a cut (SIGUSR1 to the simulator, which then refuses REFUSE_MS),
//                                then the time from the board taking connections again to the
//                                first byte through the same open tty
//   check LINK...                16 bytes through each tty to an echoing board; how many worked
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "lab/LabCheck.h"

namespace {

using Clock = std::chrono::steady_clock;

int OpenRaw(const char* path) {
    const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return fd;
    termios settings{};
    ::tcgetattr(fd, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(fd, TCSANOW, &settings);
    return fd;
}

// Writes out and reads as many bytes at once on one descriptor; false at the deadline.
bool Exchange(int fd, const std::vector<std::uint8_t>& out, std::vector<std::uint8_t>& in,
              Clock::time_point end) {
    std::size_t written = 0;
    std::uint8_t buffer[65536];
    while ((in.size() < out.size() || written < out.size()) && Clock::now() < end) {
        pollfd wait{fd, static_cast<short>(POLLIN | (written < out.size() ? POLLOUT : 0)), 0};
        if (::poll(&wait, 1, 100) <= 0) continue;
        if (wait.revents & POLLIN) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) in.insert(in.end(), buffer, buffer + got);
        }
        if (wait.revents & POLLOUT) {
            const ssize_t put = ::write(fd, out.data() + written, out.size() - written);
            if (put > 0) written += static_cast<std::size_t>(put);
        }
    }
    return in.size() >= out.size() && written == out.size();
}

double CpuSecondsOf(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::vector<std::string> fields;
    std::string field;
    for (std::size_t i = close + 2; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += text[i];
        }
    }
    // utime and stime are fields 14 and 15 of the line, 11 and 12 after the name.
    return (std::stod(fields.at(11)) + std::stod(fields.at(12))) /
           static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::vector<std::uint8_t> Random(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

int Throughput(const char* link, const char* device, int pid, std::size_t mib) {
    const int app = OpenRaw(link);
    const int board = OpenRaw(device);
    if (app < 0 || board < 0) return std::perror("open"), 1;
    const auto up = Random(mib << 20, 1), down = Random(mib << 20, 2);
    std::vector<std::uint8_t> atBoard, atApp;
    const double cpuBefore = CpuSecondsOf(pid);
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(120);
    bool boardOk = false;
    std::thread boardSide([&] { boardOk = Exchange(board, down, atBoard, end); });
    const bool appOk = Exchange(app, up, atApp, end);
    boardSide.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = CpuSecondsOf(pid) - cpuBefore;
    const bool intact = appOk && boardOk && atBoard == up && atApp == down;
    std::printf(
        "{\"mib_each_way\": %zu, \"seconds\": %.4f, \"mib_per_s_each_way\": %.2f, "
        "\"cpu_ms_per_mib\": %.3f, \"intact\": %s}\n",
        mib, seconds, static_cast<double>(mib) / seconds,
        cpu * 1000.0 / static_cast<double>(2 * mib), intact ? "true" : "false");
    return intact ? 0 : 1;
}

int RoundTrip(const char* link, int count) {
    const int app = OpenRaw(link);
    if (app < 0) return std::perror("open"), 1;
    std::vector<double> micros;
    std::uint8_t byte = 0;
    for (int i = 0; i < count; ++i) {
        ++byte;
        const auto start = Clock::now();
        if (::write(app, &byte, 1) != 1) return 1;
        std::uint8_t back = 0;
        for (;;) {
            pollfd wait{app, POLLIN, 0};
            if (::poll(&wait, 1, 2000) != 1) return std::fputs("no echo\n", stderr), 1;
            if (::read(app, &back, 1) == 1) break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        if (back != byte) return std::fputs("wrong echo\n", stderr), 1;
    }
    std::sort(micros.begin(), micros.end());
    std::printf("{\"count\": %d, \"median_us\": %.1f, \"p99_us\": %.1f}\n", count,
                micros[micros.size() / 2], micros[micros.size() * 99 / 100]);
    return 0;
}

int Back(const char* link, int simPid, int refuseMs) {
    const int app = OpenRaw(link);
    if (app < 0) return std::perror("open"), 1;
    ::kill(simPid, SIGUSR1);
    const auto cut = Clock::now();
    const auto boardBack = cut + std::chrono::milliseconds(refuseMs);
    // A probe byte every millisecond from then on; the first echo ends the wait.
    std::uint8_t buffer[4096];
    while (Clock::now() < cut + std::chrono::seconds(30)) {
        const std::uint8_t probe = 'p';
        if (Clock::now() >= boardBack) {
            if (::write(app, &probe, 1) < 0 && errno != EAGAIN) {
                std::printf("{\"back_ms\": null, \"error\": \"%s\"}\n", std::strerror(errno));
                return 1;
            }
        }
        pollfd wait{app, POLLIN, 0};
        if (::poll(&wait, 1, 1) == 1) {
            const ssize_t got = ::read(app, buffer, sizeof buffer);
            if (got < 0 && errno != EAGAIN) {
                std::printf("{\"back_ms\": null, \"error\": \"%s\"}\n", std::strerror(errno));
                return 1;
            }
            if (got > 0 && Clock::now() >= boardBack) {
                const double ms =
                    std::chrono::duration<double, std::milli>(Clock::now() - boardBack).count();
                std::printf("{\"back_ms\": %.1f}\n", ms);
                return 0;
            }
        }
    }
    std::printf("{\"back_ms\": null, \"error\": \"nothing came back in 30 s\"}\n");
    return 1;
}

int Check(int count, char** links) {
    int working = 0;
    for (int i = 0; i < count; ++i) {
        const int app = OpenRaw(links[i]);
        if (app < 0) continue;
        const auto out = Random(16, static_cast<unsigned>(i));
        std::vector<std::uint8_t> in;
        if (Exchange(app, out, in, Clock::now() + std::chrono::seconds(5)) && in == out) ++working;
        ::close(app);
    }
    std::printf("{\"bridges\": %d, \"working\": %d}\n", count, working);
    return working == count ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (!quorvane::lab::InsidePrivateLab()) {
        std::fputs("quorvane-serial-bench: run it through bench/serial-bench (the lab)\n", stderr);
        return 2;
    }
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "throughput" && argc == 6) {
        return Throughput(argv[2], argv[3], std::atoi(argv[4]),
                          static_cast<std::size_t>(std::atoi(argv[5])));
    }
    if (mode == "rtt" && argc == 4) return RoundTrip(argv[2], std::atoi(argv[3]));
    if (mode == "back" && argc == 5) return Back(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (mode == "check" && argc > 2) return Check(argc - 2, argv + 2);
    std::fputs(
        "usage: quorvane-serial-bench throughput LINK DEVICE PID MIB | rtt LINK COUNT | back "
        "LINK SIM_PID REFUSE_MS | check LINK...\n",
        stderr);
    return 2;
}
