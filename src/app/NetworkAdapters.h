// SPDX-License-Identifier: MIT
#pragma once

namespace quorvane {

// Whether this computer has a network adapter a scan can go out on.
class NetworkAdapters {
public:
    virtual ~NetworkAdapters() = default;
    // True when an interface is up and has an IPv4 address; the loopback interface counts only
    // with loopbackCounts (a scan aimed at a loopback address). False also when the adapters
    // cannot be read.
    virtual bool HasUsableIpv4Adapter(bool loopbackCounts) = 0;
};

}  // namespace quorvane
