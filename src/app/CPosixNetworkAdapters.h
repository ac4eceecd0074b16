// SPDX-License-Identifier: MIT
#pragma once

#include "CNetworkAdapters.h"

namespace quorvane {

// The system's interface list (getifaddrs).
class CPosixNetworkAdapters final : public CNetworkAdapters {
public:
    bool HasUsableIpv4Adapter(bool loopbackCounts) override;
};

}  // namespace quorvane
