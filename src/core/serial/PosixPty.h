// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/serial/BaudWatcher.h"

namespace quorvane {

// A pseudo-terminal for an application to open as a serial port. The master is in packet mode
// with EXTPROC set, so that the application's settings are reported to it, and non-blocking. The
// slave is raw and (unless asked otherwise) held open here for the pty's whole life: the
// application may open and close it as often as it likes and never sees a hang-up.
class PosixPty {
public:
    // Opens a new pty whose speed reads baud (the board's, so that an application that asks
    // learns it); the reason on failure, as "posix_openpt: ...". Without holdSlave the slave is
    // closed once set up, so that the master sees POLLHUP whenever no application holds it.
    static std::optional<PosixPty> Open(std::uint32_t baud, std::string& error,
                                        bool holdSlave = true);
    // Whether an application holds the slave open (always, while the slave is held here).
    bool ApplicationPresent() const;

    PosixPty(PosixPty&& other) noexcept;
    PosixPty& operator=(PosixPty&& other) noexcept;
    PosixPty(const PosixPty&) = delete;
    PosixPty& operator=(const PosixPty&) = delete;
    ~PosixPty();

    int MasterFd() const { return m_master; }
    const std::string& SlavePath() const { return m_slavePath; }

    // The slave's mode and group (-1 keeps the group); the reason on failure.
    std::optional<std::string> SetPermissions(mode_t mode, gid_t group) const;

    // The settings the application set, read through the master.
    std::optional<TtySettings> Settings() const;
    // Sets EXTPROC again, keeping every other setting.
    bool Rearm() const;

private:
    PosixPty(int master, int slave, std::string path);

    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
};

}  // namespace quorvane
