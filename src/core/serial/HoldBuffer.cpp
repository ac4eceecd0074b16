// SPDX-License-Identifier: MIT
#include "core/serial/HoldBuffer.h"

#include <algorithm>

namespace quorvane {

HoldBuffer::HoldBuffer(WhileDown policy, std::size_t limit) : m_policy(policy), m_limit(limit) {}

std::size_t HoldBuffer::Offer(std::span<const std::uint8_t> bytes, bool up) {
    if (!up && m_policy == WhileDown::Drop) return bytes.size();
    const std::size_t kept = std::min(bytes.size(), Room());
    if (m_start > 0 && m_start >= m_bytes.size() / 2) {
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept));
    return bytes.size() - kept;
}

std::size_t HoldBuffer::OnAway() {
    if (m_policy != WhileDown::Drop) return 0;
    const std::size_t dropped = Size();
    m_bytes.clear();
    m_start = 0;
    return dropped;
}

std::span<const std::uint8_t> HoldBuffer::Front() const {
    return std::span<const std::uint8_t>(m_bytes).subspan(m_start);
}

void HoldBuffer::Consume(std::size_t count) {
    m_start += std::min(count, Size());
    if (m_start == m_bytes.size()) {
        m_bytes.clear();
        m_start = 0;
    }
}

}  // namespace quorvane
