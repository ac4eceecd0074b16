// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/network/Clock.h"
#include "core/serial/BaudWatcher.h"
#include "core/serial/BridgeCounters.h"
#include "core/serial/ConnectionMachine.h"
#include "core/serial/HoldBuffer.h"
#include "core/serial/PosixPty.h"
#include "core/serial/PosixTcpConnection.h"
#include "core/wire/Ipv4.h"

namespace quorvane {

struct BridgeSettings {
    Ipv4Endpoint board;
    WhileDown whileDown = WhileDown::Hold;
    std::size_t holdLimit = HoldBuffer::DEFAULT_LIMIT;
    ConnectionPolicy policy;
    std::chrono::milliseconds connectTimeout{2000};
    PosixTcpConnection::Options tcp;
    std::uint32_t boardBaud = 0;  // 0: not known, no warning about the application's rate
    // Connect only while an application holds the tty open (the pty's slave is not held then),
    // for boards that take one client at a time.
    bool onOpen = false;
};

// What the bridge tells and asks of its owner. log and status are called on the bridge's
// thread; rediscover on a thread of its own, so that the tty is served while a scan runs.
struct BridgeHooks {
    std::function<void(const std::string&)> log;
    // A short state for a service manager: "connected to 10.0.0.5:4001", "board away, retrying".
    std::function<void(const std::string&)> status;
    // Looks for the board by its MAC: where it is now, or nothing. May take seconds; ends early
    // when cancelRediscovery is called (from Stop).
    std::function<std::optional<Ipv4Endpoint>()> rediscover;
    std::function<void()> cancelRediscovery;
    // The application set a rate other than the board's: the board's rate after the owner's
    // answer to it (a configuration command), or nothing when it stays. Runs on the bridge's
    // thread, which waits for it (the pty keeps what the application writes meanwhile). A
    // changed rate makes the bridge reconnect.
    std::function<std::optional<std::uint32_t>(std::uint32_t baud)> baudChanged;
    // Called on every turn of the loop, and at least every aliveEvery (a service watchdog).
    std::function<void()> alive;
    std::chrono::milliseconds aliveEvery{0};
};

// Carries bytes between a pty and a board's TCP port until stopped, keeping the pty usable while
// the board is away: reconnects with a backoff, looks for the board again after a few failed
// connects and follows it to a new address, and holds or drops what the application writes
// meanwhile. One thread runs it (Run); Stop may be called from any other.
class SerialBridge {
public:
    SerialBridge(PosixPty& pty, Clock& clock, BridgeSettings settings, BridgeHooks hooks,
                 BridgeCounters& counters);
    ~SerialBridge();
    SerialBridge(const SerialBridge&) = delete;
    SerialBridge& operator=(const SerialBridge&) = delete;

    // Serves until Stop; false when the loop cannot run at all (no eventfd).
    bool Run();
    void Stop();

private:
    void StartActions(TimePoint now);
    void StartConnect(TimePoint now);
    void StartRediscovery();
    void TakeRediscovery(TimePoint now);
    void FinishConnect(TimePoint now, int error);
    void Lose(TimePoint now, const std::string& why);
    void ReadBoard(TimePoint now);
    void WriteBoard(TimePoint now);
    void ReadTty();
    void WriteTty();
    void OnSettingsNotice();
    // The rate the application set, once it writes: the warning, and the owner's answer.
    void TakePendingBaud();
    // With onOpen: disconnects when the application closed the tty, connects when one opened it.
    void CheckApplication(TimePoint now);
    void Log(const std::string& line) const;
    void Status(const std::string& line) const;
    int PollTimeout(TimePoint now) const;

    PosixPty& m_pty;
    Clock& m_clock;
    BridgeSettings m_settings;
    BridgeHooks m_hooks;
    BridgeCounters& m_counters;
    ConnectionMachine m_machine;
    HoldBuffer m_toBoard;
    BaudWatcher m_baud;
    std::vector<std::uint8_t> m_toTty;
    std::size_t m_toTtyStart = 0;
    std::optional<PosixTcpConnection> m_connection;
    TimePoint m_connectDeadline;
    std::uint64_t m_droppedWhileAway = 0;
    bool m_awayReported = false;
    bool m_applicationAway = false;   // onOpen: no application holds the tty
    std::uint32_t m_pendingBaud = 0;  // set by the application, not yet written with

    int m_wake = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_scan;
    std::mutex m_scanMutex;
    std::optional<std::optional<Ipv4Endpoint>> m_scanResult;  // guarded by m_scanMutex
};

}  // namespace quorvane
