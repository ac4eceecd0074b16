// SPDX-License-Identifier: MIT
#pragma once

#include <sys/resource.h>

#include <fstream>
#include <sstream>
#include <string>

namespace quorvane::bench {

// What the benchmarks read of their own process and of the lab's network namespace.
struct ProcessUsage {
    // User and system CPU of this process so far.
    static double CpuSeconds() {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }

    static long PeakKiB() {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    }

    // A counter of the kernel's UDP statistics in this network namespace (only the benchmark's
    // traffic is in the lab): RcvbufErrors (dropped for a full receive buffer), NoPorts (arrived
    // where no socket listens any more); -1 when it cannot be read.
    static long UdpCounter(const std::string& counter) {
        std::ifstream snmp("/proc/net/snmp");
        std::string header, values;
        while (std::getline(snmp, header) && std::getline(snmp, values)) {
            if (header.rfind("Udp:", 0) != 0) continue;
            std::istringstream names(header), numbers(values);
            std::string name, number;
            while (names >> name && numbers >> number) {
                if (name == counter) return std::stol(number);
            }
        }
        return -1;
    }
};

}  // namespace quorvane::bench
