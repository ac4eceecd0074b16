// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include "core/wire/BoardRecord.h"
#include "sim/Outgoing.h"
#include "support/Bytes.h"

namespace quorvane::testing {

inline std::vector<std::uint8_t> DiscoveryRequest() { return Bytes(MakeDiscoveryRequest()); }

// The replies among the datagrams, decoded to received form.
inline std::vector<BoardRecord> Replies(const std::vector<sim::Outgoing>& datagrams) {
    std::vector<BoardRecord> replies;
    for (const sim::Outgoing& d : datagrams) {
        const DecodeResult r = DecodeReply(d.bytes);
        if (r.packet) replies.push_back(*r.packet);
    }
    return replies;
}

}  // namespace quorvane::testing
