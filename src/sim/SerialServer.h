// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/network/Clock.h"
#include "core/serial/PosixPty.h"
#include "core/wire/BoardRecord.h"
#include "core/wire/Ipv4.h"
#include "sim/SimConfig.h"

namespace quorvane::sim {

// Where a board serves its serial line.
struct SerialBoard {
    MacAddress mac{};
    Ipv4Endpoint endpoint;
    std::uint32_t baud = 115200;
    friend bool operator==(const SerialBoard&, const SerialBoard&) = default;
};

// The boards' TCP ports: each board listens on its own address and port and takes one client at
// a time (a new one replaces the old, as a board that lost its client without a word must let
// the next in). Runs a thread of its own; SetBoards and CutAll may be called from any other.
class SerialServer {
public:
    using LogSink = std::function<void(const std::string&)>;

    SerialServer(SerialSettings settings, LogSink log);
    ~SerialServer();
    SerialServer(const SerialServer&) = delete;
    SerialServer& operator=(const SerialServer&) = delete;

    // Starts the thread; false (and a log line) when its wake-up descriptor cannot be made.
    bool Start();
    // The boards to serve from now on: a board whose address or port changed moves there (its
    // pty stays), a board no longer listed stops.
    void SetBoards(std::vector<SerialBoard> boards);
    // Closes every connection (a cable pulled), refusing new ones for the refusal time.
    void CutAll();

private:
    struct Port;
    void Loop();
    void Wake();
    void Apply(std::vector<SerialBoard> boards, TimePoint now);
    void Listen(Port& port);
    void Cut(Port& port, TimePoint now, const std::string& why);
    void Serve(Port& port, short listenEvents, short clientEvents, short ptyEvents, TimePoint now);
    void Accept(Port& port);
    void ReadClient(Port& port, TimePoint now);
    void Send(Port& port, int fd, std::vector<std::uint8_t>& bytes, TimePoint& next, TimePoint now,
              bool toClient);
    int Timeout(TimePoint now) const;

    SerialSettings m_settings;
    LogSink m_log;
    int m_wake = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_cut{false};
    std::mutex m_mutex;
    std::optional<std::vector<SerialBoard>> m_pending;       // guarded by m_mutex
    std::map<std::uint64_t, std::unique_ptr<Port>> m_ports;  // by MAC; the thread's alone
};

}  // namespace quorvane::sim
