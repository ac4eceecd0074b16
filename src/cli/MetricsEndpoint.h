// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cli/ListenAddress.h"

namespace quorvane::cli {

// What a command needs of the server of its /metrics (MetricsServer): bind, serve, publish.
class MetricsEndpoint {
public:
    virtual ~MetricsEndpoint() = default;
    // Binds the listening socket; the error's text when that fails. Nothing is served before
    // Start.
    virtual std::optional<std::string> Bind(const ListenAddress& at) = 0;
    // The port bound (the one chosen by the system when asked for port 0).
    virtual int Port() const = 0;
    virtual void Start() = 0;
    // Ends serving; in-flight requests are finished first.
    virtual void Stop() = 0;
    // The text every scrape from now on serves.
    virtual void Publish(std::shared_ptr<const std::string> text) = 0;
    // Or a text made for each scrape, on the server's threads; set it before Start.
    virtual void RenderEachScrape(std::function<std::string()> render) = 0;
};

}  // namespace quorvane::cli
