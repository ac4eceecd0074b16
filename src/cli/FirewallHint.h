// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string_view>

namespace quorvane::cli {

// The boards answer from their own addresses while the request went to a broadcast address, so
// connection tracking never takes a reply for an answer: a stateful firewall drops it as new.
inline constexpr std::string_view FIREWALL_HINT =
    "Hint: this machine tracks connections, so a stateful firewall may drop the boards' "
    "replies; accept UDP from source port 10004 (firewall-cmd --add-service=quorvane, "
    "ufw allow proto udp from any port 10004, or "
    "nft insert rule inet filter input udp sport 10004 accept)";

// True when the kernel tracks connections in this network namespace, read from PROC's
// nf_conntrack_count: while tracking is on, the scan's own request is one of them.
bool ConnectionTrackingActive(const std::filesystem::path& proc = "/proc");

}  // namespace quorvane::cli
