// SPDX-License-Identifier: MIT
#pragma once

#include "core/network/InterfaceSource.h"

namespace quorvane {

// The system's interface list, read with getifaddrs on each call.
class PosixInterfaceSource final : public InterfaceSource {
public:
    std::optional<std::vector<NetworkInterface>> List() override;
};

}  // namespace quorvane
