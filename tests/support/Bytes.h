// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/wire/BoardRecord.h"

namespace quorvane::testing {

// A packet's 117 bytes, as a datagram holds them.
inline std::vector<std::uint8_t> Bytes(const BoardRecord& packet) {
    const PacketBytes b = ToBytes(packet);
    return {b.begin(), b.end()};
}

// Bytes first to last, both included, as the layout numbers them ("bytes 83-86").
inline std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& bytes, std::size_t first,
                                       std::size_t last) {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(first),
            bytes.begin() + static_cast<std::ptrdiff_t>(last) + 1};
}

// The same range as text, for the text fields.
inline std::string SliceText(const std::vector<std::uint8_t>& bytes, std::size_t first,
                             std::size_t last) {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(first),
            bytes.begin() + static_cast<std::ptrdiff_t>(last) + 1};
}

// A field of a packed record by value, for assertions: their macros take references, and a
// packed field is not aligned for one.
//     EXPECT_EQ(ValueOf(record.tcpPort), 10001);
template <typename T>
constexpr T ValueOf(T field) {
    return field;
}

}  // namespace quorvane::testing
