// SPDX-License-Identifier: MIT
#include "core/serial/PosixTcpConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace quorvane {

std::optional<PosixTcpConnection> PosixTcpConnection::Start(Ipv4Endpoint to, const Options& options,
                                                            int& error) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = errno;
        return std::nullopt;
    }
    PosixTcpConnection connection(fd);
    const int on = 1;
    const unsigned timeout = static_cast<unsigned>(options.userTimeout.count());
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &options.keepIdleSeconds, sizeof(int));
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &options.keepIntervalSeconds, sizeof(int));
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &options.keepCount, sizeof(int));
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(to.port);
    address.sin_addr.s_addr = htonl(to.address);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS) {
        error = errno;
        return std::nullopt;
    }
    return connection;
}

PosixTcpConnection::PosixTcpConnection(PosixTcpConnection&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)) {}

PosixTcpConnection& PosixTcpConnection::operator=(PosixTcpConnection&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

PosixTcpConnection::~PosixTcpConnection() {
    if (m_fd >= 0) ::close(m_fd);
}

int PosixTcpConnection::ConnectResult() const {
    int result = 0;
    socklen_t length = sizeof result;
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &result, &length) != 0) return errno;
    return result;
}

}  // namespace quorvane
