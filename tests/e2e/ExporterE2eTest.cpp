// SPDX-License-Identifier: MIT
// quorvane-cli exporter against the simulator in the lab: what it refuses before it sends, the
// live exposition as promtool reads it, boards that leave and come back, and scrapes that a
// stalled client or a crowd of others cannot hold up.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

#include "E2eSupport.h"
#include "ExporterSupport.h"
#include "lab/PacketCapture.h"

namespace quorvane::e2e {
namespace {

using namespace std::chrono_literals;

// Only a hung program reaches these.
constexpr auto SCRAPE_LIMIT = 20000ms;

const std::vector<SimBoardSpec> TWO_BOARDS = {
    {"02-00-00-00-0A-01", "Press \"3\" \\ k\u00e9ln", "192.0.2.50"},
    {"02-00-00-00-0A-02", "Kiln", "192.0.2.51"},
};

std::unique_ptr<ChildProcess> StartExporter(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {QUORVANE_CLI_PATH, "exporter"};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<ChildProcess>(argv, ChildProcess::Options{});
}

std::string Up(const std::string& mac) { return "quorvane_board_up{mac=\"" + mac + "\"}"; }

// promtool's lint of an exposition: its output, and whether it found nothing.
std::pair<bool, std::string> PromtoolCheck(const std::string& exposition) {
    TempFile file(exposition);
    const std::string command = "promtool check metrics < '" + file.Path() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {false, "popen failed"};
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    return {::pclose(pipe) == 0, output};
}

std::string Unzipped(const std::string& path) {
    FILE* pipe = ::popen(("gzip -dc < '" + path + "'").c_str(), "r");
    std::string text;
    char buffer[4096];
    std::size_t n = 0;
    while (pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        text.append(buffer, n);
    }
    if (pipe != nullptr) ::pclose(pipe);
    return text;
}

bool HavePromtool() { return std::system("command -v promtool >/dev/null 2>&1") == 0; }

TEST(Exporter, BadInputExitsTwoBeforeAnythingIsSent) {
    lab::PacketCapture capture("lan0");
    Simulator simulator({"--count", "2"});
    // A running exporter holds the port of the last row; it scans loopback only, so that
    // whatever crosses lan0 is the refused ones'.
    auto holder = StartExporter(
        {"--listen", "127.0.0.1:9830", "--interval", "60", "--broadcast", "127.0.0.1"});
    ASSERT_TRUE(holder->WaitForStderr("serving", START_LIMIT)) << holder->Stderr();

    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* said;
    };
    const Row rows[] = {
        {"ListenNonsense", {"--listen", "nonsense"}, "nonsense"},
        {"ListenPortZero", {"--listen", "127.0.0.1:0"}, "127.0.0.1:0"},
        {"IntervalZero", {"--interval", "0"}, "--interval"},
        {"IntervalNan", {"--interval", "nan"}, "--interval"},
        {"IntervalNegative", {"--interval", "-5"}, "--interval"},
        {"ForgetAfterNonsense", {"--forget-after", "soon"}, "--forget-after"},
        {"MissingPlan", {"--plan", "/nonexistent/plan.csv"}, "/nonexistent/plan.csv"},
        {"UnknownInterface", {"--interface", "nosuch0"}, "nosuch0"},
        {"PortInUse", {"--listen", "127.0.0.1:9830"}, "127.0.0.1:9830"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ProgramResult result = [&] {
            std::vector<std::string> args = {"exporter"};
            args.insert(args.end(), row.args.begin(), row.args.end());
            return RunCli(args);
        }();
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_NE(result.err.find(row.said), std::string::npos) << result.err;
    }
    EXPECT_TRUE(capture.SeenOnPort().empty()) << "nothing sent by the refused ones";
    holder->Signal(SIGTERM);
    EXPECT_EQ(holder->Wait(START_LIMIT), 0) << holder->Stderr();
}

TEST(Exporter, ServesWhatPromtoolAcceptsAndBoardsThatLeaveGoDownWithinGoneAfterScans) {
    if (!HavePromtool()) GTEST_SKIP() << "promtool is not installed (prometheus)";
    TempFile boards(BoardsJson(TWO_BOARDS));
    Simulator simulator({"--boards", boards.Path()});
    auto exporter = StartExporter({"--listen", "127.0.0.1:9817", "--interval", "1", "--timeout",
                                   "0.5", "--gone-after", "2", "--interface", "lan0"});
    ASSERT_TRUE(exporter->WaitForStderr("serving", START_LIMIT)) << exporter->Stderr();

    const auto both = ScrapeUntil(
        9817,
        [](const std::string& text) {
            return SampleValue(text, Up(TWO_BOARDS[0].mac)) == 1.0 &&
                   SampleValue(text, Up(TWO_BOARDS[1].mac)) == 1.0;
        },
        SCRAPE_LIMIT);
    ASSERT_TRUE(both) << exporter->Stderr();
    const auto [clean, lint] = PromtoolCheck(*both);
    EXPECT_TRUE(clean) << lint << "\n" << *both;
    EXPECT_NE(both->find("device_name=\"Press \\\"3\\\" \\\\ k\u00e9ln\""), std::string::npos)
        << *both;
    EXPECT_NE(both->find("interface=\"lan0\""), std::string::npos);

    // The routes besides GET /metrics.
    const HttpReply head = HttpGet(9817, "/metrics", "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.empty());
    EXPECT_EQ(HttpGet(9817, "/", "GET").status, 404);
    EXPECT_EQ(HttpGet(9817, "/metrics/x", "GET").status, 404);
    EXPECT_EQ(HttpGet(9817, "/metrics", "POST").status, 405);
    const HttpReply get = HttpGet(9817, "/metrics");
    EXPECT_EQ(get.headers.find("Content-Type")->second, "text/plain; version=0.0.4; charset=utf-8");
    EXPECT_EQ(get.headers.count("Content-Encoding"), 0u);
    // As a Prometheus server asks: gzipped, and the same text once unpacked.
    const HttpReply gzipped = HttpGet(9817, "/metrics", "GET", "gzip");
    ASSERT_EQ(gzipped.headers.count("Content-Encoding"), 1u);
    EXPECT_EQ(gzipped.headers.find("Content-Encoding")->second, "gzip");
    TempFile packed(gzipped.body);
    const std::string unpacked = Unzipped(packed.Path());
    EXPECT_NE(unpacked.find(Up(TWO_BOARDS[1].mac) + " 1\n"), std::string::npos) << unpacked;
    const auto [unpackedClean, unpackedLint] = PromtoolCheck(unpacked);
    EXPECT_TRUE(unpackedClean) << unpackedLint;

    // The second board leaves: down within gone-after (2) scans of the reload, and back.
    std::ofstream(boards.Path()) << BoardsJson({TWO_BOARDS[0]});
    const double scansBefore = *SampleValue(get.body, "quorvane_scans_total");
    simulator.Process().Signal(SIGHUP);
    ASSERT_TRUE(simulator.Process().WaitForStderr("reloaded", START_LIMIT));
    const auto gone = ScrapeUntil(
        9817,
        [](const std::string& text) { return SampleValue(text, Up(TWO_BOARDS[1].mac)) == 0.0; },
        SCRAPE_LIMIT);
    ASSERT_TRUE(gone) << exporter->Stderr();
    // The scan under way at the reload may still have heard it: one more than gone-after.
    EXPECT_LE(*SampleValue(*gone, "quorvane_scans_total"), scansBefore + 3);
    EXPECT_EQ(SampleValue(*gone, Up(TWO_BOARDS[0].mac)), 1.0);
    EXPECT_NE(gone->find("quorvane_board_info{mac=\"" + TWO_BOARDS[1].mac), std::string::npos)
        << "a board down keeps its info, for the alert to name it";

    std::ofstream(boards.Path()) << BoardsJson(TWO_BOARDS);
    simulator.Process().Signal(SIGHUP);
    EXPECT_TRUE(ScrapeUntil(
        9817,
        [](const std::string& text) { return SampleValue(text, Up(TWO_BOARDS[1].mac)) == 1.0; },
        SCRAPE_LIMIT));

    exporter->Signal(SIGTERM);
    EXPECT_EQ(exporter->Wait(START_LIMIT), 0);
    EXPECT_NE(exporter->Stderr().find("exporter: stopped after"), std::string::npos)
        << exporter->Stderr();
}

// A service manager's notification socket, as systemd gives a Type=notify service.
class NotifySocket {
public:
    NotifySocket() : m_path(m_directory.Path() + ".notify") {
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        std::snprintf(at.sun_path, sizeof at.sun_path, "%s", m_path.c_str());
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
            throw std::runtime_error("cannot bind " + m_path);
        }
    }
    ~NotifySocket() {
        ::close(m_fd);
        ::unlink(m_path.c_str());
    }
    const std::string& Path() const { return m_path; }
    // The next notification, or "" when none came within the limit.
    std::string Next(std::chrono::milliseconds limit) {
        pollfd wait{m_fd, POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(limit.count())) != 1) return {};
        char text[256];
        const ssize_t n = ::recv(m_fd, text, sizeof text, 0);
        return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
    }

private:
    TempFile m_directory{""};
    std::string m_path;
    int m_fd = -1;
};

TEST(Exporter, TellsTheServiceManagerItIsReadyOnceItListensAndWhenItStops) {
    NotifySocket notify;
    ChildProcess::Options options;
    options.environment["NOTIFY_SOCKET"] = notify.Path();
    ChildProcess exporter({QUORVANE_CLI_PATH, "exporter", "--listen", "127.0.0.1:9817",
                           "--interval", "60", "--timeout", "30"},
                          options);
    ASSERT_EQ(notify.Next(START_LIMIT), "READY=1") << exporter.Stderr();
    EXPECT_EQ(HttpGet(9817, "/metrics").status, 200) << "listening by the time it said ready";
    exporter.Signal(SIGTERM);
    EXPECT_EQ(notify.Next(START_LIMIT), "STOPPING=1");
    EXPECT_EQ(exporter.Wait(START_LIMIT), 0) << exporter.Stderr();
}

// A client that connects and never finishes its request.
int StalledClient(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return -1;
    const char partial[] = "GET /metr";
    (void)!::write(fd, partial, sizeof partial - 1);
    return fd;
}

// The timing goal (a scrape within 100 ms) is measured in bench/; here the scrapes must all be
// served, the stalled clients' time-outs (5 s) notwithstanding, and a scrape must not wait for
// the scan under way.
TEST(Exporter, AScrapeWaitsNeitherForTheScanNorForStalledClientsNorForTwoHundredOthers) {
    Simulator simulator({"--count", "500"});
    // One long scan: every scrape below happens while it listens.
    auto exporter =
        StartExporter({"--listen", "127.0.0.1:9817", "--interval", "60", "--timeout", "30"});
    ASSERT_TRUE(exporter->WaitForStderr("serving", START_LIMIT)) << exporter->Stderr();
    std::vector<int> stalled;
    for (int i = 0; i < 3; ++i) stalled.push_back(StalledClient(9817));
    for (const int fd : stalled) ASSERT_GE(fd, 0);

    const auto started = std::chrono::steady_clock::now();
    const HttpReply first = HttpGet(9817, "/metrics");
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(SampleValue(first.body, "quorvane_scans_total"), 0.0) << "served before any scan";

    std::atomic<int> served{0};
    std::vector<std::thread> crowd;
    for (int i = 0; i < 200; ++i) {
        crowd.emplace_back([&served] {
            if (HttpGet(9817, "/metrics").status == 200) ++served;
        });
    }
    for (std::thread& t : crowd) t.join();
    EXPECT_EQ(served.load(), 200);
    // Far below the 30-s scan: nothing here waited for it (a generous bound, not the goal).
    EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
    for (const int fd : stalled) ::close(fd);
    exporter->Signal(SIGINT);
    EXPECT_EQ(exporter->Wait(START_LIMIT), 0) << exporter->Stderr();
}

}  // namespace
}  // namespace quorvane::e2e
