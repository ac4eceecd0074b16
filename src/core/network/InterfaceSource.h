// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <vector>

#include "core/network/NetworkInterface.h"

namespace quorvane {

// Where the computer's IPv4 interfaces come from: the system, or a test's list.
class InterfaceSource {
public:
    virtual ~InterfaceSource() = default;
    // Every IPv4 address of every interface, up or not; nothing when the list cannot be read.
    virtual std::optional<std::vector<NetworkInterface>> List() = 0;
};

}  // namespace quorvane
