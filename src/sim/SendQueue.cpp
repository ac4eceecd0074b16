// SPDX-License-Identifier: MIT
#include "sim/SendQueue.h"

#include <algorithm>

namespace quorvane::sim {

// Keeps waiting datagrams in a heap with the earliest at the front, numbering each so that equal
// times leave in order.
void SendQueue::Push(Outgoing datagram) {
    m_queue.push_back({std::move(datagram), m_nextSequence++});
    std::push_heap(m_queue.begin(), m_queue.end(), Later{});
}

std::vector<Outgoing> SendQueue::TakeDue(TimePoint now) {
    std::vector<Outgoing> due;
    while (!m_queue.empty() && m_queue.front().datagram.sendAt <= now) {
        // pop_heap only shifts the earliest entry to the back, from where it is moved out and
        // removed.
        std::pop_heap(m_queue.begin(), m_queue.end(), Later{});
        due.push_back(std::move(m_queue.back().datagram));
        m_queue.pop_back();
    }
    return due;
}

std::optional<TimePoint> SendQueue::NextDue() const {
    if (m_queue.empty()) return std::nullopt;
    return m_queue.front().datagram.sendAt;
}

}  // namespace quorvane::sim
