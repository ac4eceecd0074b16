// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <cstring>

#include "dialogs/DialogNotice.h"
#include "protocol/EnetPacket.h"

namespace quorvane::testing {

// What the dialogs would have shown in message boxes.
class RecordingDialogNotice final : public DialogNotice {
public:
    struct Shown {
        QWidget* owner;
        Icon icon;
        QString caption;
        QString text;
    };
    void Show(QWidget* owner, Icon icon, const QString& caption, const QString& text) override {
        shown.append({owner, icon, caption, text});
    }
    QStringList Texts() const {
        QStringList texts;
        for (const Shown& s : shown) texts << s.text;
        return texts;
    }
    QList<Shown> shown;
};

// A board's reply in received form, every text field full or nearly so.
inline EnetPacket SampleRecord() {
    EnetPacket p = MakeCommandPacket(ENET_OP_REPLY);
    const std::uint8_t mac[6] = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
    std::memcpy(p.mac, mac, sizeof mac);
    std::memcpy(p.serialNumber, "ZQ00012345", ENET_SERIAL_LEN);  // no NUL: fills the field
    p.ipAddress = 0xC0A8000A;                                    // 192.168.0.10
    p.subnetMask = 0xFFFFFF00;                                   // 255.255.255.0
    p.gateway = 0xC0A80001;                                      // 192.168.0.1
    p.dhcp = 0;
    std::memcpy(p.firmwareVersion, "1.23", 4);
    std::memcpy(p.firmwareDate, "2024-05-17", ENET_FW_DATE_LEN);
    p.deviceType = ENET_DEVICE_TYPE;
    p.dsw = 0x05;
    std::strncpy(p.deviceName, "Line 3 press", ENET_NAME_LEN);
    p.tcpPort = 10001;
    p.baudCode = 3;
    return p;
}

}  // namespace quorvane::testing
