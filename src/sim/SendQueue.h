// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/Outgoing.h"

namespace quorvane::sim {

// Datagrams waiting for their send time, so that delayed replies never hold up the receive path.
// Datagrams due at the same moment leave in the order they were queued.
class SendQueue {
public:
    void Push(Outgoing datagram);
    // Removes and returns every datagram due at or before now, earliest first.
    std::vector<Outgoing> TakeDue(TimePoint now);
    std::optional<TimePoint> NextDue() const;
    std::size_t Size() const { return m_queue.size(); }

private:
    struct Entry {
        Outgoing datagram;
        std::uint64_t sequence;
    };
    struct Later {
        bool operator()(const Entry& a, const Entry& b) const {
            if (a.datagram.sendAt != b.datagram.sendAt)
                return a.datagram.sendAt > b.datagram.sendAt;
            return a.sequence > b.sequence;
        }
    };
    std::vector<Entry> m_queue;  // a heap under Later
    std::uint64_t m_nextSequence = 0;
};

}  // namespace quorvane::sim
