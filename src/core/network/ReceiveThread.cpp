// SPDX-License-Identifier: MIT
#include "core/network/ReceiveThread.h"

#include <pthread.h>

#include <algorithm>

namespace quorvane {

// Moves datagrams from the transport to the ring on a thread of its own. Start launches Run, which
// loops over ReceiveMany until Stop sets m_stop or the transport reports Cancelled; only the
// latter calls End on the ring. The destructor calls Stop, so the transport, clock and ring, held
// by reference, must outlive this object.
ReceiveThread::ReceiveThread(UdpTransport& transport, Clock& clock, ReceiveRing& ring,
                             Options options)
    : m_transport(transport),
      m_clock(clock),
      m_ring(ring),
      m_options(options),
      m_batch(std::max<std::size_t>(options.batch, 1)) {}

ReceiveThread::~ReceiveThread() { Stop(); }

void ReceiveThread::Start() { m_thread = std::thread(&ReceiveThread::Run, this); }

void ReceiveThread::Stop() {
    if (!m_thread.joinable()) return;
    // Set before the pause and the wait are cut short, so that Run finds it true when either
    // returns.
    m_stop = true;
    m_pause.Cancel();
    m_transport.Wake();
    m_thread.join();
}

void ReceiveThread::Run() {
    // Named for whoever looks at the program's threads (top -H, ps -L).
    (void)::pthread_setname_np(::pthread_self(), THREAD_NAME);
    while (!m_stop.load()) {
        const ReceiveBatch got = m_transport.ReceiveMany(m_batch, m_options.maxWait);
        switch (got.kind) {
            case ReceiveBatch::Kind::Datagrams: {
                const std::size_t count = std::min(got.count, m_batch.size());
                const TimePoint now = m_clock.Now();
                // One clock reading serves the whole batch, so its records share an arrival time.
                for (std::size_t i = 0; i < count; ++i) m_batch[i].arrived = now;
                m_ring.Push(std::span(m_batch.data(), count), got.droppedTotal);
                break;
            }
            case ReceiveBatch::Kind::TimedOut:
                break;
            case ReceiveBatch::Kind::Failed:
                m_ring.PushFailure(got.error);
                m_clock.Sleep(m_options.errorPause, m_pause);
                break;
            case ReceiveBatch::Kind::Cancelled:
                m_ring.End();
                return;
        }
    }
}

}  // namespace quorvane
