// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <optional>

#include "core/wire/Ipv4.h"

namespace quorvane {

// A TCP connection to a board's serial port, non-blocking from the start. TCP_NODELAY, since a
// serial protocol's request is often a few bytes that wait for their answer; keep-alive and
// TCP_USER_TIMEOUT, so that a board that died without a word is noticed in seconds.
class PosixTcpConnection {
public:
    struct Options {
        std::chrono::milliseconds userTimeout{5000};  // unacknowledged data at most this long
        int keepIdleSeconds = 2;
        int keepIntervalSeconds = 1;
        int keepCount = 3;
    };

    // Starts a connect; the errno when not even that worked (no socket, no route, refused at
    // once).
    static std::optional<PosixTcpConnection> Start(Ipv4Endpoint to, const Options& options,
                                                   int& error);

    PosixTcpConnection(PosixTcpConnection&& other) noexcept;
    PosixTcpConnection& operator=(PosixTcpConnection&& other) noexcept;
    PosixTcpConnection(const PosixTcpConnection&) = delete;
    PosixTcpConnection& operator=(const PosixTcpConnection&) = delete;
    ~PosixTcpConnection();

    int Fd() const { return m_fd; }
    // Once the descriptor polls writable: the connect's errno, 0 when it succeeded.
    int ConnectResult() const;

private:
    explicit PosixTcpConnection(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

}  // namespace quorvane
