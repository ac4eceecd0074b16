// SPDX-License-Identifier: MIT
#include "core/network/ReceiveRing.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

namespace quorvane {

// Records are copied in with memcpy into storage never initialised: its pages stay untouched
// until a record lands there.
static_assert(std::is_trivially_copyable_v<ReceivedDatagram>);
static_assert(std::is_trivially_destructible_v<ReceivedDatagram>);

ReceiveRing::ReceiveRing(std::size_t capacity)
    : m_capacity(std::max<std::size_t>(capacity, 1)),
      m_slots(std::allocator<ReceivedDatagram>().allocate(m_capacity)),
      m_reach(std::min(m_capacity, FIRST_REACH)) {}

ReceiveRing::~ReceiveRing() { std::allocator<ReceivedDatagram>().deallocate(m_slots, m_capacity); }

void ReceiveRing::Push(std::span<const ReceivedDatagram> datagrams,
                       std::optional<std::uint32_t> kernelDropped) {
    std::size_t start = 0;
    std::size_t count = 0;
    {
        std::lock_guard lock(m_mutex);
        if (kernelDropped) m_kernelDropped = std::max(m_kernelDropped.value_or(0), *kernelDropped);
        // Empty: the next records go to the start, over pages already touched.
        if (m_held == 0) m_first = 0;
        if (m_reach - m_held < datagrams.size()) Widen(m_held + datagrams.size());
        count = std::min(datagrams.size(), m_reach - m_held);
        m_overflowed += datagrams.size() - count;
        start = (m_first + m_held) % m_reach;
    }
    if (count == 0) return;
    // The consumer reads only records held, and these are not yet, and only the producer widens
    // the slots in use: no lock needed to write them.
    const std::size_t first = std::min(count, m_reach - start);
    std::uninitialized_copy_n(datagrams.data(), first, m_slots + start);
    std::uninitialized_copy_n(datagrams.data() + first, count - first, m_slots);
    {
        std::lock_guard lock(m_mutex);
        m_held += count;
        m_accepted += count;
        m_peak = std::max(m_peak, m_held);
    }
    m_ready.notify_one();
}

void ReceiveRing::Widen(std::size_t needed) {
    if (m_reach == m_capacity) return;
    const std::size_t wanted = std::max(needed, m_reach + m_reach / 4);
    const std::size_t reach =
        std::min(m_capacity, (wanted + FIRST_REACH - 1) / FIRST_REACH * FIRST_REACH);
    const std::size_t end = m_first + m_held;
    if (end > m_reach) {
        // The newest records ran over the end to [0, wrapped). The consumer is handed records
        // from the oldest on, within one stretch: those it holds are past them, unless it took
        // some over the end too, when nothing may move.
        if (m_first + m_taken > m_reach) return;
        const std::size_t wrapped = end - m_reach;
        const std::size_t up = std::min(wrapped, reach - m_reach);
        std::memcpy(static_cast<void*>(m_slots + m_reach), m_slots, up * sizeof *m_slots);
        std::memmove(static_cast<void*>(m_slots), m_slots + up, (wrapped - up) * sizeof *m_slots);
    }
    m_reach = reach;
}

void ReceiveRing::PushFailure(int error) {
    {
        std::lock_guard lock(m_mutex);
        m_failures.push_back({m_accepted, error});
    }
    m_ready.notify_one();
}

void ReceiveRing::End() {
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_ready.notify_one();
}

void ReceiveRing::Interrupt() {
    {
        std::lock_guard lock(m_mutex);
        m_interrupted = true;
    }
    m_ready.notify_one();
}

bool ReceiveRing::Ready() const {
    return m_interrupted || m_held > m_taken || !m_failures.empty() || m_ended;
}

ReceiveRing::Taken ReceiveRing::Take(std::size_t most, Duration maxWait) {
    std::unique_lock lock(m_mutex);
    if (!Ready())
        m_ready.wait_for(lock, std::max(maxWait, Duration{0}), [this] { return Ready(); });
    Taken taken;
    // Records up to the next failure, then the failure.
    std::size_t ready = m_held - m_taken;
    if (!m_failures.empty())
        ready = std::min<std::size_t>(ready, m_failures.front().after - m_handed);
    if (m_interrupted) {
        taken.kind = ReceiveBatch::Kind::Cancelled;
    } else if (ready > 0) {
        const std::size_t start = (m_first + m_taken) % m_reach;
        const std::size_t count =
            std::min({ready, std::max<std::size_t>(most, 1), m_reach - start});
        m_taken += count;
        m_handed += count;
        taken.kind = ReceiveBatch::Kind::Datagrams;
        taken.records = {m_slots + start, count};
    } else if (!m_failures.empty()) {
        taken.kind = ReceiveBatch::Kind::Failed;
        taken.error = m_failures.front().error;
        m_failures.pop_front();
    } else if (m_ended) {
        taken.kind = ReceiveBatch::Kind::Cancelled;
    }
    return taken;
}

void ReceiveRing::Release(std::size_t count) {
    std::lock_guard lock(m_mutex);
    count = std::min(count, m_taken);
    m_first = (m_first + count) % m_reach;
    m_held -= count;
    m_taken -= count;
}

void ReceiveRing::Reset() {
    std::lock_guard lock(m_mutex);
    m_first = m_held = m_taken = 0;
    m_reach = std::min(m_capacity, FIRST_REACH);
    m_accepted = m_handed = 0;
    m_failures.clear();
    m_ended = false;
    m_overflowed = 0;
    m_peak = 0;
    m_kernelDropped.reset();
}

std::uint64_t ReceiveRing::Overflowed() const {
    std::lock_guard lock(m_mutex);
    return m_overflowed;
}

std::size_t ReceiveRing::Reach() const {
    std::lock_guard lock(m_mutex);
    return m_reach;
}

std::size_t ReceiveRing::Peak() const {
    std::lock_guard lock(m_mutex);
    return m_peak;
}

std::optional<std::uint32_t> ReceiveRing::KernelDropped() const {
    std::lock_guard lock(m_mutex);
    return m_kernelDropped;
}

}  // namespace quorvane
