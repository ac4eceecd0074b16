// SPDX-License-Identifier: MIT
#include "core/serial/TcpProbe.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>

#include "core/serial/PosixTcpConnection.h"

namespace quorvane {

namespace {

struct Attempt {
    std::size_t index;
    std::optional<PosixTcpConnection> connection;
    std::chrono::steady_clock::time_point start;
};

TcpProbeResult Verdict(int error, std::chrono::steady_clock::time_point start) {
    if (error == 0) {
        const auto took = std::chrono::steady_clock::now() - start;
        return {TcpState::Open, std::chrono::duration<double, std::milli>(took).count()};
    }
    return {error == ECONNREFUSED ? TcpState::Refused : TcpState::NoAnswer, 0};
}

}  // namespace

std::vector<TcpProbeResult> ProbeTcp(const std::vector<Ipv4Endpoint>& endpoints, Duration timeout,
                                     std::size_t concurrency) {
    std::vector<TcpProbeResult> results(endpoints.size());
    std::vector<Attempt> running;
    std::size_t next = 0;
    concurrency = std::max<std::size_t>(concurrency, 1);
    while (next < endpoints.size() || !running.empty()) {
        while (next < endpoints.size() && running.size() < concurrency) {
            const auto start = std::chrono::steady_clock::now();
            int error = 0;
            auto connection = PosixTcpConnection::Start(endpoints[next], {}, error);
            if (connection) {
                running.push_back({next, std::move(connection), start});
            } else {
                results[next] = Verdict(error, start);
            }
            ++next;
        }
        if (running.empty()) continue;
        std::vector<pollfd> fds;
        for (const Attempt& attempt : running)
            fds.push_back({attempt.connection->Fd(), POLLOUT, 0});
        const auto now = std::chrono::steady_clock::now();
        const auto oldest =
            std::min_element(running.begin(), running.end(),
                             [](const Attempt& a, const Attempt& b) { return a.start < b.start; })
                ->start;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(oldest + timeout - now);
        ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(left.count(), 0)));
        const auto after = std::chrono::steady_clock::now();
        std::vector<Attempt> still;
        for (std::size_t i = 0; i < running.size(); ++i) {
            Attempt& attempt = running[i];
            if (fds[i].revents != 0) {
                results[attempt.index] =
                    Verdict(attempt.connection->ConnectResult(), attempt.start);
            } else if (after - attempt.start >= timeout) {
                results[attempt.index] = {TcpState::NoAnswer, 0};
            } else {
                still.push_back(std::move(attempt));
            }
        }
        running = std::move(still);
    }
    return results;
}

const char* TcpStateText(TcpState state) {
    switch (state) {
        case TcpState::Open:
            return "open";
        case TcpState::Refused:
            return "refused";
        case TcpState::NoAnswer:
            break;
    }
    return "no answer";
}

}  // namespace quorvane
