// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvane::e2e {

// One UDP datagram as it left an interface of the lab.
struct WireDatagram {
    std::uint32_t from = 0;  // host order
    std::uint16_t fromPort = 0;
    std::uint32_t to = 0;  // host order
    std::uint16_t toPort = 0;
    std::vector<std::uint8_t> payload;
};

// Every UDP datagram sent in the lab's namespace, seen by a packet socket on every interface
// (outgoing copies only, so that each datagram counts once). Only inside the lab: the packet
// socket needs the namespace's own privilege. onDatagram runs on the capture's thread.
class WireCapture {
public:
    explicit WireCapture(std::function<void(const WireDatagram&)> onDatagram = {});
    ~WireCapture();
    WireCapture(const WireCapture&) = delete;
    WireCapture& operator=(const WireCapture&) = delete;

    // Stops reading once what was sent before the call is read; idempotent.
    void Stop();
    std::vector<WireDatagram> Datagrams();
    // The datagrams sent to port 10004: those of the scanning and configuring programs.
    std::vector<WireDatagram> ToBoards();
    // The datagrams sent from port 10004: the boards' answers.
    std::vector<WireDatagram> FromBoards();

private:
    void Run();

    int m_socket = -1;
    std::function<void(const WireDatagram&)> m_onDatagram;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<WireDatagram> m_datagrams;
    std::thread m_thread;
};

}  // namespace quorvane::e2e
