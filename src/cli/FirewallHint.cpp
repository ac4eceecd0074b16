// SPDX-License-Identifier: MIT
#include "cli/FirewallHint.h"

#include <fstream>

namespace quorvane::cli {

// Reads one number below proc; a missing file, unparsable text or a count of 0 yields false.
bool ConnectionTrackingActive(const std::filesystem::path& proc) {
    std::ifstream count(proc / "sys/net/netfilter/nf_conntrack_count");
    unsigned long long tracked = 0;
    return count >> tracked && tracked > 0;
}

}  // namespace quorvane::cli
