// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "app/ScanWorker.h"
#include "app/UserNotice.h"
#include "protocol/EnetPacket.h"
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

// What the window would have told the user.
class RecordingNotice final : public UserNotice {
public:
    void Warn(QWidget*, const QString& text) override { warnings << text; }
    void Tell(QWidget*, const QString& text) override { tells << text; }
    QStringList warnings;
    QStringList tells;
};

// A board's reply in wire form.
inline EnetPacket Board(const char* serial, MacAddress mac, const char* name,
                        std::uint32_t type = ENET_DEVICE_TYPE) {
    EnetPacket p = MakeCommandPacket(ENET_OP_REPLY);
    std::memcpy(p.mac, mac.data(), mac.size());
    // Fixed-width fields: a text as long as its field has no NUL.
    std::memcpy(p.serialNumber, serial, std::min(std::strlen(serial), ENET_SERIAL_LEN));
    std::memcpy(p.deviceName, name, std::min(std::strlen(name), ENET_NAME_LEN));
    p.deviceType = type;
    p.ipAddress = 0xC0A8000A;
    p.subnetMask = 0xFFFFFF00;
    p.tcpPort = 10001;
    p.baudCode = 7;
    ToWireForm(p);
    return p;
}

inline std::string SerialOf(const EnetPacket& record) {
    return std::string(record.serialNumber, strnlen(record.serialNumber, ENET_SERIAL_LEN));
}

}  // namespace quorvane::testing
