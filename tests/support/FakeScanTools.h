// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>

#include "app/ScanWorker.h"
#include "support/FakeClock.h"
#include "support/FakeTransport.h"

namespace quorvane::testing {

// Makes a fake transport and clock for each scan, lets the test script them, and keeps a view of
// the last pair (valid until the next scan starts or the window goes). Read the transport's
// records only after the scan has finished: until then the worker writes them.
class FakeScanTools {
public:
    std::function<void(FakeTransport&)> script;
    FakeTransport* last = nullptr;
    int made = 0;

    ScanToolsFactory Factory() {
        return [this] {
            auto clock = std::make_unique<FakeClock>();
            auto transport = std::make_unique<FakeTransport>(*clock);
            if (script) script(*transport);
            last = transport.get();
            ++made;
            return ScanTools{std::move(clock), std::move(transport)};
        };
    }
};

}  // namespace quorvane::testing
