// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>

#include "core/network/Clock.h"
#include "core/network/UdpTransport.h"

namespace quorvane {

// The records a receiving thread has read off the socket and the scan has not yet handled: a
// bounded ring between one producer (the receiving thread) and one consumer (the scan). The
// producer never waits: what finds the ring full is counted and dropped, as the kernel counts
// what finds the socket's buffer full. The consumer waits for records, a failure, the producer's
// end or Interrupt. Its memory is reserved whole but only a first stretch of its slots is in use,
// widened when a backlog needs more, and written from the start again each time the ring runs
// empty, so that only about as many pages as the deepest backlog needs are ever touched.
class ReceiveRing {
public:
    // What a Take hands over.
    struct Taken {
        ReceiveBatch::Kind kind = ReceiveBatch::Kind::TimedOut;
        std::span<const ReceivedDatagram> records;  // Datagrams: valid until Release
        int error = 0;                              // Failed: its errno
    };

    explicit ReceiveRing(std::size_t capacity);
    ~ReceiveRing();
    ReceiveRing(const ReceiveRing&) = delete;
    ReceiveRing& operator=(const ReceiveRing&) = delete;

    // Producer. Copies in as many datagrams as there is room for and counts the rest as dropped;
    // kernelDropped is the socket's drop count that came with them, when known.
    void Push(std::span<const ReceivedDatagram> datagrams,
              std::optional<std::uint32_t> kernelDropped);
    // A receive that failed with error, handed on in its turn: after the records pushed before
    // it, before those pushed after it.
    void PushFailure(int error);
    // The producer has stopped for good (its transport was cancelled).
    void End();

    // Consumer. Waits at most maxWait, then hands over at most most records, in order, from one
    // stretch of the ring; then a failure; then the end. Interrupted or ended: Cancelled.
    Taken Take(std::size_t most, Duration maxWait);
    // Gives back the records of the last Take once they are handled.
    void Release(std::size_t count);
    // Empties the ring and its counts for another scan; only while no producer runs.
    void Reset();

    // Any thread: ends the consumer's wait at once, and every Take after it.
    void Interrupt();

    std::size_t Capacity() const { return m_capacity; }
    // The slots in use, from the first: the only ones ever written since Reset.
    std::size_t Reach() const;
    // Records dropped since Reset because the ring was full.
    std::uint64_t Overflowed() const;
    // The most records held at once since Reset.
    std::size_t Peak() const;
    // The highest kernel drop count pushed since Reset.
    std::optional<std::uint32_t> KernelDropped() const;

private:
    // The first stretch in use at first and after Reset, and the step it widens by.
    static constexpr std::size_t FIRST_REACH = 1024;
    // Whether the consumer has something to take; with m_mutex held.
    bool Ready() const;
    // Widens the slots in use to hold needed records, at most the capacity; with m_mutex held,
    // by the producer. Records that ran over the old end move up to follow the others.
    void Widen(std::size_t needed);

    const std::size_t m_capacity;
    ReceivedDatagram* const m_slots;  // m_capacity records, written by the producer only

    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::size_t m_reach;  // guarded by m_mutex: the slots in use, [0, m_reach)
    // Guarded by m_mutex. The records held are [m_first, m_first + m_held) modulo m_reach,
    // the first m_taken of them handed to the consumer and not yet released. Only the producer
    // writes slots, outside the lock, past the records held; only it starts the ring over.
    std::size_t m_first = 0;
    std::size_t m_held = 0;
    std::size_t m_taken = 0;
    struct Failure {
        std::uint64_t after;  // records accepted before it
        int error;
    };
    std::deque<Failure> m_failures;
    std::uint64_t m_accepted = 0;  // records accepted since Reset
    std::uint64_t m_handed = 0;    // records handed to the consumer since Reset
    bool m_ended = false;
    bool m_interrupted = false;
    std::uint64_t m_overflowed = 0;
    std::size_t m_peak = 0;
    std::optional<std::uint32_t> m_kernelDropped;
};

}  // namespace quorvane
