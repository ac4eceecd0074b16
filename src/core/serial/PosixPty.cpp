// SPDX-License-Identifier: MIT
#include "core/serial/PosixPty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/network/ErrorText.h"

namespace quorvane {

namespace {

std::string Failure(const char* what) { return std::string(what) + ": " + GetErrorText(errno); }

}  // namespace

std::optional<PosixPty> PosixPty::Open(std::uint32_t baud, std::string& error, bool holdSlave) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master < 0) {
        error = Failure("posix_openpt");
        return std::nullopt;
    }
    char name[128];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
        ::ptsname_r(master, name, sizeof name) != 0) {
        error = Failure("unlockpt");
        ::close(master);
        return std::nullopt;
    }
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        error = Failure("open slave");
        ::close(master);
        return std::nullopt;
    }
    PosixPty pty(master, slave, name);
    termios settings{};
    if (::tcgetattr(slave, &settings) != 0) {
        error = Failure("tcgetattr");
        return std::nullopt;
    }
    ::cfmakeraw(&settings);
    settings.c_lflag |= EXTPROC;
    ::cfsetspeed(&settings, SpeedOfBaud(baud).value_or(B115200));
    int packet = 1;
    if (::tcsetattr(slave, TCSANOW, &settings) != 0 || ::ioctl(master, TIOCPKT, &packet) != 0) {
        error = Failure("tcsetattr");
        return std::nullopt;
    }
    if (!holdSlave) {
        ::close(pty.m_slave);
        pty.m_slave = -1;
    }
    return pty;
}

PosixPty::PosixPty(int master, int slave, std::string path)
    : m_master(master), m_slave(slave), m_slavePath(std::move(path)) {}

PosixPty::PosixPty(PosixPty&& other) noexcept
    : m_master(std::exchange(other.m_master, -1)),
      m_slave(std::exchange(other.m_slave, -1)),
      m_slavePath(std::move(other.m_slavePath)) {}

PosixPty& PosixPty::operator=(PosixPty&& other) noexcept {
    if (this != &other) {
        this->~PosixPty();
        m_master = std::exchange(other.m_master, -1);
        m_slave = std::exchange(other.m_slave, -1);
        m_slavePath = std::move(other.m_slavePath);
    }
    return *this;
}

PosixPty::~PosixPty() {
    if (m_slave >= 0) ::close(m_slave);
    if (m_master >= 0) ::close(m_master);
}

std::optional<std::string> PosixPty::SetPermissions(mode_t mode, gid_t group) const {
    if (group != static_cast<gid_t>(-1) &&
        ::chown(m_slavePath.c_str(), static_cast<uid_t>(-1), group) != 0) {
        return Failure("chown");
    }
    if (::chmod(m_slavePath.c_str(), mode) != 0) return Failure("chmod");
    return std::nullopt;
}

bool PosixPty::ApplicationPresent() const {
    if (m_slave >= 0) return true;
    pollfd fd{m_master, 0, 0};
    return ::poll(&fd, 1, 0) == 0 || (fd.revents & POLLHUP) == 0;
}

std::optional<TtySettings> PosixPty::Settings() const {
    termios settings{};
    if (::tcgetattr(m_master, &settings) != 0) return std::nullopt;
    return TtySettings{BaudOfSpeed(::cfgetospeed(&settings)), (settings.c_lflag & EXTPROC) != 0};
}

bool PosixPty::Rearm() const {
    termios settings{};
    if (::tcgetattr(m_master, &settings) != 0) return false;
    settings.c_lflag |= EXTPROC;
    return ::tcsetattr(m_master, TCSANOW, &settings) == 0;
}

}  // namespace quorvane
