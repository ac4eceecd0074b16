// SPDX-License-Identifier: MIT
#pragma once

#include "app/NetworkAdapters.h"

namespace quorvane {

// The system's interface list (getifaddrs).
class PosixNetworkAdapters final : public NetworkAdapters {
public:
    bool HasUsableIpv4Adapter(bool loopbackCounts) override;
};

}  // namespace quorvane
