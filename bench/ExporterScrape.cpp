// SPDX-License-Identifier: MIT
// quorvane-exporter-scrape: scrapes a running exporter on the lab's loopback and prints one JSON
// line: the exposition's size and boards, scrape times alone and amid a crowd of concurrent
// scrapes with stalled clients connected, and (given the exporter's PID) its CPU per scan and
// memory. Run inside the network lab (bench/run-bench exporter).
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lab/LabCheck.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// ms is filled in for a failed scrape as well; body stays empty unless ok is true.
struct Scrape {
    bool ok = false;
    double ms = 0;
    std::string body;
};

// gzip: as a Prometheus server asks, the compressed body kept as it came.
Scrape ScrapeOnce(int port, bool gzip = false) {
    // A new client for each call, so the time measured includes connecting and no scrape reuses
    // another's connection.
    httplib::Client client("127.0.0.1", port);
    client.set_decompress(false);
    // Naming identity keeps the plain scrape uncompressed, so the two body sizes can be compared.
    client.set_default_headers({{"Accept-Encoding", gzip ? "gzip" : "identity"}});
    client.set_connection_timeout(std::chrono::seconds(10));
    client.set_read_timeout(std::chrono::seconds(30));
    const auto start = Clock::now();
    const auto result = client.Get("/metrics");
    Scrape s;
    s.ms = MsSince(start);
    // result is empty when the transfer itself failed, so it is tested before the status is read.
    s.ok = result && result->status == 200;
    if (s.ok) s.body = result->body;
    return s;
}

double ScansTotal(const std::string& body) {
    // The leading newline ties the match to the start of a line, which passes over HELP and TYPE
    // lines naming the same metric. The trailing space means a sample without labels.
    // "\nquorvane_scans_total 12\n" gives 12; a body without the sample gives -1.
    const std::string key = "\nquorvane_scans_total ";
    const std::size_t at = body.find(key);
    return at == std::string::npos ? -1 : std::stod(body.substr(at + key.size()));
}

// User plus system time of the process in clock ticks, or -1 when its stat file cannot be read.
long CpuTicks(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The process name stands in parentheses and may itself hold spaces or parentheses, so fields
    // are counted from the last one that closes.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    // Numbering starts at 3 because the text now begins with the third field, the state: in "42 (a
    // b) S 1 ..." the S is read at i = 3. utime is field 14 and stime field 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

long StatusKiB(int pid, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The colon keeps a longer field name from matching. stol skips the padding before the
        // number and stops at the " kB" after it.
        if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
    }
    return -1;
}

// Sends the first nine bytes of a request line and no line end, so the server has to wait for the
// rest. The caller owns the descriptor and closes it.
int StalledClient(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return -1;
    (void)!::write(fd, "GET /metr", 9);
    return fd;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Scrapes a running exporter and prints its figures as one JSON line"};
    // A pid of 0 means none was given: the CPU and memory figures are then printed as -1.
    int port = 9817, pid = 0, scrapes = 20, crowd = 200, stalled = 3;
    app.add_option("--port", port, "The exporter's port on 127.0.0.1");
    app.add_option("--pid", pid, "The exporter's process, for its CPU and memory");
    app.add_option("--scrapes", scrapes, "Scrapes one after the other");
    app.add_option("--crowd", crowd, "Scrapes at once");
    app.add_option("--stalled", stalled, "Clients that connect and never finish a request");
    CLI11_PARSE(app, argc, argv);
    if (!quorvane::lab::InsidePrivateLab()) {
        std::cerr << "quorvane-exporter-scrape: run it inside the lab (tests/lab/lab-run)\n";
        return 2;
    }

    // Two complete scans first: the second is measured for its CPU.
    const auto waitForScans = [port](double atLeast) {
        // 1200 tries with a pause of 100 ms: at least two minutes before it gives up with -1.
        for (int i = 0; i < 1200; ++i) {
            const Scrape s = ScrapeOnce(port);
            if (s.ok && ScansTotal(s.body) >= atLeast) return ScansTotal(s.body);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return -1.0;
    };
    const double first = waitForScans(1);
    if (first < 0) {
        std::cerr << "quorvane-exporter-scrape: no complete scan\n";
        return 1;
    }
    // The ticks are read on both sides of the wait, so they also include the exporter's work in
    // answering the polls.
    const long ticksBefore = pid > 0 ? CpuTicks(pid) : -1;
    const double later = waitForScans(first + 2);
    const long ticksAfter = pid > 0 ? CpuTicks(pid) : -1;
    // Divides by the scans really counted, since the counter may pass first + 2 between polls. At
    // 100 ticks a second, 30 ticks over 2 scans make 0.15 s. A wait that timed out leaves later at
    // -1, which gives -1 here too.
    const double cpuPerScan =
        (ticksBefore >= 0 && later > first)
            ? double(ticksAfter - ticksBefore) / sysconf(_SC_CLK_TCK) / (later - first)
            : -1;

    std::vector<double> alone, aloneGzip;
    std::size_t size = 0, gzipSize = 0, boards = 0;
    // Compressed and plain scrapes alternate, so both series meet similar conditions. Failed ones
    // add no time, and the sizes and board count are those of the last success.
    for (int i = 0; i < scrapes; ++i) {
        const Scrape g = ScrapeOnce(port, true);
        if (g.ok) {
            aloneGzip.push_back(g.ms);
            gzipSize = g.body.size();
        }
        const Scrape s = ScrapeOnce(port);
        if (!s.ok) continue;
        alone.push_back(s.ms);
        size = s.body.size();
        boards = 0;
        for (std::size_t at = s.body.find("\nquorvane_board_up{"); at != std::string::npos;
             at = s.body.find("\nquorvane_board_up{", at + 1)) {
            ++boards;
        }
    }

    // A crowd of scrapes at once while stalled clients hold workers, then one scrape after.
    struct Crowd {
        std::vector<double> ms;
        double wallMs = 0;
        double afterMs = 0;
        long served = 0;
    };
    const auto crowdOf = [&](bool gzip) {
        std::vector<int> stalledFds;
        // Connected before the crowd starts and closed after the last scrape below, so the stalled
        // clients are present throughout.
        for (int i = 0; i < stalled; ++i) stalledFds.push_back(StalledClient(port));
        Crowd c;
        // Sized before any thread starts: each thread writes its own element and nothing
        // reallocates, so no lock is needed. -1 marks a scrape that failed.
        c.ms.assign(static_cast<std::size_t>(crowd), -1);
        std::vector<std::thread> threads;
        const auto start = Clock::now();
        for (int i = 0; i < crowd; ++i) {
            threads.emplace_back([&c, i, port, gzip] {
                const Scrape s = ScrapeOnce(port, gzip);
                c.ms[static_cast<std::size_t>(i)] = s.ok ? s.ms : -1;
            });
        }
        // The threads hold a reference to c, so all must end before it is read or returned.
        for (std::thread& t : threads) t.join();
        c.wallMs = MsSince(start);
        c.afterMs = ScrapeOnce(port, gzip).ms;
        for (const int fd : stalledFds) ::close(fd);
        c.served = std::count_if(c.ms.begin(), c.ms.end(), [](double ms) { return ms >= 0; });
        return c;
    };
    // One after the other: the plain crowd starts once the compressed one has finished and its
    // stalled clients are closed.
    const Crowd gz = crowdOf(true);
    const Crowd plain = crowdOf(false);

    // The arguments must keep the order of the keys. Memory is read here, after both crowds, so
    // the peak (VmHWM) covers them.
    std::printf(
        "{\"boards\":%zu,\"exposition_bytes\":%zu,\"gzip_bytes\":%zu,"
        "\"scrape_ms_median\":%.2f,\"scrape_ms_max\":%.2f,"
        "\"gzip_scrape_ms_median\":%.2f,\"gzip_scrape_ms_max\":%.2f,\"crowd\":%d,\"stalled\":%d,"
        "\"gzip_crowd_served\":%ld,\"gzip_crowd_ms_median\":%.2f,\"gzip_crowd_ms_max\":%.2f,"
        "\"gzip_after_crowd_ms\":%.2f,\"crowd_served\":%ld,\"crowd_ms_median\":%.2f,"
        "\"crowd_ms_max\":%.2f,\"after_crowd_ms\":%.2f,\"cpu_s_per_scan\":%.3f,"
        "\"rss_kib\":%ld,\"peak_rss_kib\":%ld}\n",
        boards, size, gzipSize, Percentile(alone, 0.5), Percentile(alone, 1.0),
        Percentile(aloneGzip, 0.5), Percentile(aloneGzip, 1.0), crowd, stalled, gz.served,
        Percentile(gz.ms, 0.5), Percentile(gz.ms, 1.0), gz.afterMs, plain.served,
        Percentile(plain.ms, 0.5), Percentile(plain.ms, 1.0), plain.afterMs, cpuPerScan,
        pid > 0 ? StatusKiB(pid, "VmRSS") : -1L, pid > 0 ? StatusKiB(pid, "VmHWM") : -1L);
    return 0;
}
