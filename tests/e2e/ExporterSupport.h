// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorvane::e2e {

// What an HTTP request to the lab's loopback got back; status 0 when no answer came.
struct HttpReply {
    int status = 0;
    std::string body;
    std::multimap<std::string, std::string> headers;
};

// The body as sent, compressed when the server chose to.
HttpReply HttpGet(int port, const std::string& path, const std::string& method = "GET",
                  const std::string& acceptEncoding = "identity");

// The value of the one sample of the exposition whose line starts with selector and a space
// ("quorvane_board_up{mac=\"...\"}"), or nothing.
std::optional<double> SampleValue(const std::string& exposition, const std::string& selector);

// Scrapes port until predicate holds for the exposition, or limit passes; the last exposition.
template <typename Predicate>
std::optional<std::string> ScrapeUntil(int port, Predicate predicate,
                                       std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        const HttpReply reply = HttpGet(port, "/metrics");
        if (reply.status == 200 && predicate(reply.body)) return reply.body;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

// A boards file for the simulator: one board per MAC, named and addressed.
struct SimBoardSpec {
    std::string mac;
    std::string name;
    std::string address;
};
std::string BoardsJson(const std::vector<SimBoardSpec>& boards);

}  // namespace quorvane::e2e
