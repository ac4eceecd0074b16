// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "cli/ListenAddress.h"
#include "cli/MetricsEndpoint.h"

namespace httplib {
class Server;
}

namespace quorvane::cli {

// Serves one text at /metrics (GET and HEAD; 404 elsewhere, 405 for other methods) from threads
// of its own, for the exporter and any other command that reports metrics. A scrape never waits
// for the text to be made: the text is the one given last to Publish, shared, not copied, with
// every request that serves it, gzipped once by Publish for the clients that accept it (a
// Prometheus server does). Read and write time-outs free a worker that a client leaves stalled.
class MetricsServer final : public MetricsEndpoint {
public:
    struct Options {
        std::chrono::milliseconds readTimeout{5000};
        std::chrono::milliseconds writeTimeout{5000};
        std::size_t threads = 8;  // requests served at once; more wait for a free one
    };

    MetricsServer();
    explicit MetricsServer(Options options);
    ~MetricsServer() override;
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    // Binds the listening socket (no other socket may share the port); the error's text when
    // that fails. Nothing is served before Start.
    std::optional<std::string> Bind(const ListenAddress& at) override;
    // The port bound (the one chosen by the system when asked for port 0 in tests).
    int Port() const override { return m_port; }
    void Start() override;
    // Ends the listening thread and the workers; in-flight requests are finished first.
    void Stop() override;

    // The text every scrape from now on serves.
    void Publish(std::shared_ptr<const std::string> text) override;
    // Or a text made for each scrape, on the server's threads, for metrics that cost little to
    // write and change between scrapes (counters of a bridge). It must be safe to call from
    // several threads at once; set it before Start. Served as it is, not gzipped.
    void RenderEachScrape(std::function<std::string()> render) override;

private:
    struct Snapshot {
        std::shared_ptr<const std::string> text;
        std::shared_ptr<const std::string> gzip;  // null when it could not be made
    };
    Snapshot Current() const;

    Options m_options;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    std::atomic<bool> m_ended{false};  // the listening thread has returned
    int m_port = 0;
    int m_listenSocket = -1;  // set by the library's socket callback, on the calling thread
    mutable std::mutex m_mutex;
    Snapshot m_snapshot;                    // guarded by m_mutex
    std::function<std::string()> m_render;  // set before Start, then only read
};

// The content type of the text exposition format.
inline constexpr const char* METRICS_CONTENT_TYPE = "text/plain; version=0.0.4; charset=utf-8";

}  // namespace quorvane::cli
