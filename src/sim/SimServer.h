// SPDX-License-Identifier: MIT
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "core/network/Clock.h"
#include "core/wire/Ipv4.h"
#include "sim/Responder.h"
#include "sim/SendQueue.h"

namespace quorvane::sim {

// The simulator's socket and event loop: receives datagrams for the responder, sends what it
// returns when it is due (in batches, so that ten thousand replies leave at once) and applies
// configuration commands on time. One thread; nothing here is shared.
class SimServer {
public:
    using LogSink = std::function<void(const std::string&)>;

    // Send buffer asked of the kernel (capped at net.core.wmem_max): a burst of thousands of
    // replies should not have to wait for room.
    static constexpr int SEND_BUFFER_BYTES = 8 * 1024 * 1024;
    static constexpr int RECEIVE_BUFFER_BYTES = 1024 * 1024;
    // Datagrams waiting at most: a flood of requests to many boards with long delays would
    // otherwise grow the queue without bound. Bursts beyond it are not sent.
    static constexpr std::size_t MAX_WAITING = 500000;

    SimServer(Responder& responder, Clock& clock, LogSink log, bool verbose);
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Creates the socket (SO_REUSEADDR, so that a later simulator may share the port; SO_BROADCAST
    // for broadcast replies) and binds it. Unless share, a port another socket already has is
    // refused: a second simulator that shares it by mistake splits the boards' answers. The
    // reason on failure, as "bind(...) error = ...".
    std::optional<std::string> Open(Ipv4Endpoint local, bool share = false);
    Ipv4Endpoint LocalEndpoint() const;

    // Serves until stopFd (a signalfd or an eventfd) becomes readable; may be called again after
    // it returns, and goes on where it stopped.
    void Run(int stopFd);

    std::size_t DatagramsSent() const { return m_sent; }
    // Datagrams due or scheduled but not yet sent.
    std::size_t Waiting() const { return m_queue.Size() + m_ready.size(); }

private:
    void ReceiveAll(TimePoint now);
    // Sends what is ready until the socket has no room; the rest waits for the next turn.
    void SendReady();

    struct BatchResult {
        int count;  // datagrams the kernel took, or -1
        int error;  // errno when count is -1
    };
    // What went out in one turn of SendReady, and whether it all went to one place.
    struct SentTally {
        std::size_t count = 0;
        std::optional<Ipv4Endpoint> commonTo;
        bool mixed = false;
    };
    // Hands the kernel up to one batch from the front of the ready datagrams.
    BatchResult SendBatch();
    // Whether sending goes on this turn after a failed batch; notes a wait for room, or logs and
    // drops the one datagram that cannot go.
    bool KeepsSendingAfter(int error);
    // Removes the count datagrams the kernel took, logging each one when verbose.
    void TakeSent(std::size_t count, SentTally& tally);
    int PollTimeout(TimePoint now) const;

    Responder& m_responder;
    Clock& m_clock;
    LogSink m_log;
    bool m_verbose;
    int m_socket = -1;
    SendQueue m_queue;
    std::deque<Outgoing> m_ready;  // due, not yet accepted by the kernel
    bool m_waitWritable = false;
    bool m_retrySoon = false;
    std::size_t m_sent = 0;
};

}  // namespace quorvane::sim
