// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "core/network/Clock.h"
#include "core/network/ReceiveRing.h"
#include "core/network/UdpTransport.h"

namespace quorvane {

// A thread whose only job is to drain a transport into a ring: it waits, reads a batch, stamps
// it with the clock and pushes it, and reads on whether the ring has room or not, so that the
// socket's buffer empties at the pace the kernel fills it, whatever the ring's consumer does.
// A failed read goes to the ring in its turn and pauses the thread. The transport must
// ReceiveConcurrently, the clock be safe to read from two threads.
class ReceiveThread {
public:
    struct Options {
        std::size_t batch = 512;    // datagrams read per wake
        Duration maxWait{1000};     // the longest single wait, a bound on a Wake that went astray
        Duration errorPause{1000};  // after a failed read, so that a broken socket does not spin
    };

    // The thread's name, as the system shows it.
    static constexpr const char* THREAD_NAME = "receive";

    ReceiveThread(UdpTransport& transport, Clock& clock, ReceiveRing& ring, Options options);
    // Stops the thread.
    ~ReceiveThread();
    ReceiveThread(const ReceiveThread&) = delete;
    ReceiveThread& operator=(const ReceiveThread&) = delete;

    // Starts the thread, once per object; throws std::system_error when none can be made.
    void Start();
    // Ends the thread and waits for it: a wait or a pause in progress ends at once. The ring
    // keeps what was pushed.
    void Stop();

private:
    void Run();

    UdpTransport& m_transport;
    Clock& m_clock;
    ReceiveRing& m_ring;
    const Options m_options;
    std::vector<ReceivedDatagram> m_batch;  // the thread's own
    std::atomic<bool> m_stop{false};
    CancelToken m_pause;  // cut short by Stop
    std::thread m_thread;
};

}  // namespace quorvane
