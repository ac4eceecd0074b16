// SPDX-License-Identifier: MIT
// Two sites, each an exporter scanning its own board network (the lab with two networks), and
// one Prometheus server scraping both with a site label and evaluating the project's alert
// rules: every board of both sites in its query API, a board that leaves one site down there
// and the "board down" alert naming it, and the board back.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "E2eSupport.h"
#include "ExporterSupport.h"
#include "lab/LabNetworks.h"

namespace quorvane::e2e {
namespace {

using namespace std::chrono_literals;

// Only a hung program reaches it; the server scrapes and evaluates every second.
constexpr auto QUERY_LIMIT = 60000ms;
constexpr int PROMETHEUS_PORT = 9090;

const std::vector<std::vector<SimBoardSpec>> SITE_BOARDS = {
    {{"02-00-00-00-0A-01", "North press", "192.0.2.50"},
     {"02-00-00-00-0A-02", "North kiln", "192.0.2.51"}},
    {{"02-00-00-00-0B-01", "South press", "203.0.113.50"},
     {"02-00-00-00-0B-02", "South \"oven\"", "203.0.113.51"}},
};
const char* const SITE_NAMES[] = {"north", "south"};

// The query's result vector from the server's API, or nothing before the server answers.
std::optional<nlohmann::json> Query(const std::string& promql) {
    std::string encoded;
    for (const unsigned char c : promql) {
        if (std::isalnum(c) || c == '_') {
            encoded += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            encoded += hex;
        }
    }
    const HttpReply reply = HttpGet(PROMETHEUS_PORT, "/api/v1/query?query=" + encoded);
    if (reply.status != 200) return std::nullopt;
    const nlohmann::json body = nlohmann::json::parse(reply.body, nullptr, false);
    if (body.is_discarded() || body.value("status", "") != "success") return std::nullopt;
    return body["data"]["result"];
}

template <typename Predicate>
std::optional<nlohmann::json> QueryUntil(const std::string& promql, Predicate predicate) {
    const auto deadline = std::chrono::steady_clock::now() + QUERY_LIMIT;
    do {
        const auto result = Query(promql);
        if (result && predicate(*result)) return result;
        std::this_thread::sleep_for(250ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

// The program's path as the shell finds it, or "" (ChildProcess runs a path).
std::string ProgramPath(const std::string& name) {
    FILE* pipe = ::popen(("command -v " + name + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return {};
    char line[4096] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    std::string path = read ? line : "";
    while (!path.empty() && path.back() == '\n') path.pop_back();
    return path;
}

std::string PrometheusConfig() {
    std::string config =
        "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
        "rule_files:\n  - " QUORVANE_RULES_PATH
        "\n"
        "scrape_configs:\n  - job_name: quorvane\n    static_configs:\n";
    for (int site = 0; site < 2; ++site) {
        config += "      - targets: ['127.0.0.1:" + std::to_string(9817 + site) +
                  "']\n        labels:\n          site: " + SITE_NAMES[site] + "\n";
    }
    return config;
}

TEST(TwoSites, OnePrometheusSeesEveryBoardOfBothSitesAndTheBoardDownAlertNamesTheOneThatLeft) {
    const auto networks = lab::TwoNetworkLab();
    if (!networks) GTEST_SKIP() << "runs in the lab with two networks (lab-run --two-networks)";
    const std::string server = ProgramPath("prometheus");
    if (server.empty()) GTEST_SKIP() << "prometheus is not installed";
    std::vector<std::unique_ptr<TempFile>> files;
    std::vector<std::unique_ptr<Simulator>> simulators;
    std::vector<std::unique_ptr<ChildProcess>> exporters;
    for (int site = 0; site < 2; ++site) {
        files.push_back(std::make_unique<TempFile>(BoardsJson(SITE_BOARDS[site])));
        std::vector<std::string> args = {"--boards", files.back()->Path()};
        // The second site's boards are on a subnet foreign to lan1: they answer by broadcast.
        if (site == 1) args.insert(args.end(), {"--reply", "broadcast"});
        simulators.push_back(std::make_unique<Simulator>(args, ChildProcess::Options{}, site));
        exporters.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{QUORVANE_CLI_PATH, "exporter", "--listen",
                                     "127.0.0.1:" + std::to_string(9817 + site), "--interface",
                                     (*networks)[site].interface, "--interval", "1", "--timeout",
                                     "0.5", "--gone-after", "2"},
            ChildProcess::Options{}));
        ASSERT_TRUE(exporters.back()->WaitForStderr("serving", START_LIMIT))
            << exporters.back()->Stderr();
    }
    TempFile config(PrometheusConfig());
    char storage[] = "/tmp/quorvane-e2e-tsdb-XXXXXX";
    ASSERT_NE(::mkdtemp(storage), nullptr);
    ChildProcess prometheus(
        {server, "--config.file=" + config.Path(), "--storage.tsdb.path=" + std::string(storage),
         "--web.listen-address=127.0.0.1:" + std::to_string(PROMETHEUS_PORT)},
        ChildProcess::Options{});

    // Every board of both sites, each under its site's label and no other.
    const auto all =
        QueryUntil("quorvane_board_up == 1", [](const nlohmann::json& r) { return r.size() == 4; });
    ASSERT_TRUE(all) << prometheus.Stderr() << exporters[0]->Stderr() << exporters[1]->Stderr();
    std::set<std::pair<std::string, std::string>> seen;
    for (const auto& series : *all) {
        seen.emplace(series["metric"]["site"], series["metric"]["mac"]);
    }
    std::set<std::pair<std::string, std::string>> expected;
    for (int site = 0; site < 2; ++site) {
        for (const SimBoardSpec& b : SITE_BOARDS[site]) expected.emplace(SITE_NAMES[site], b.mac);
    }
    EXPECT_EQ(seen, expected);
    const auto names = QueryUntil("quorvane_board_info{site=\"south\"}",
                                  [](const nlohmann::json& r) { return r.size() == 2; });
    ASSERT_TRUE(names);
    std::set<std::string> southNames;
    for (const auto& series : *names) southNames.insert(series["metric"]["device_name"]);
    EXPECT_EQ(southNames, (std::set<std::string>{"South press", "South \"oven\""}));

    // The south oven leaves: down at its site only, and the alert names it and its address.
    const SimBoardSpec& leaving = SITE_BOARDS[1][1];
    std::ofstream(files[1]->Path()) << BoardsJson({SITE_BOARDS[1][0]});
    simulators[1]->Process().Signal(SIGHUP);
    const auto alert = QueryUntil("ALERTS{alertname=\"QuorvaneBoardDown\",alertstate=\"firing\"}",
                                  [](const nlohmann::json& r) { return !r.empty(); });
    ASSERT_TRUE(alert) << prometheus.Stderr();
    ASSERT_EQ(alert->size(), 1u) << alert->dump();
    const auto& labels = (*alert)[0]["metric"];
    EXPECT_EQ(labels["site"], "south");
    EXPECT_EQ(labels["mac"], leaving.mac);
    EXPECT_EQ(labels["device_name"], leaving.name);
    EXPECT_EQ(labels["ip_address"], leaving.address);
    const auto up = Query("quorvane_board_up == 1");
    ASSERT_TRUE(up);
    EXPECT_EQ(up->size(), 3u) << up->dump();

    std::ofstream(files[1]->Path()) << BoardsJson(SITE_BOARDS[1]);
    simulators[1]->Process().Signal(SIGHUP);
    EXPECT_TRUE(QueryUntil("quorvane_board_up == 1", [](const nlohmann::json& r) {
        return r.size() == 4;
    })) << "the board back";

    prometheus.Signal(SIGTERM);
    prometheus.Wait(START_LIMIT);
    for (auto& exporter : exporters) {
        exporter->Signal(SIGTERM);
        EXPECT_EQ(exporter->Wait(START_LIMIT), 0) << exporter->Stderr();
    }
    std::system(("rm -rf '" + std::string(storage) + "'").c_str());
}

}  // namespace
}  // namespace quorvane::e2e
