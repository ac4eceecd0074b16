// SPDX-License-Identifier: MIT
#include "sim/BoardGenerator.h"

#include <cstdio>
#include <cstring>

namespace quorvane::sim {

namespace {

// Builds numbered boards whose fields all follow from their position, so equal arguments give
// equal boards. GenerateBoards fills each record in turn, and SetText stores the texts NUL-padded,
// without a terminator when the text fills the field. Numbers stay in host order here; BoardSet
// encodes the replies.
void SetText(char* field, std::size_t width, const char* text) {
    std::memset(field, 0, width);
    std::memcpy(field, text, std::min(width, std::strlen(text)));
}

}  // namespace

std::vector<SimBoard> GenerateBoards(std::size_t count, std::size_t unknownEvery) {
    std::vector<SimBoard> boards(count);
    for (std::size_t i = 0; i < count; ++i) {
        BoardRecord& r = boards[i].record;
        std::memset(&r, 0, sizeof r);
        const std::size_t n = i + 1;
        // The number fills the low three bytes, high byte first: board 300 ends in 00-01-2C. MACs
        // would repeat only after 2^24 boards.
        const std::uint8_t mac[6] = {0x02,
                                     0x51,
                                     0x56,
                                     static_cast<std::uint8_t>(n >> 16),
                                     static_cast<std::uint8_t>(n >> 8),
                                     static_cast<std::uint8_t>(n)};
        std::memcpy(r.mac, mac, 6);
        char text[32];
        std::snprintf(text, sizeof text, "QV%08zu", n);
        SetText(r.serialNumber, ENET_SERIAL_LEN, text);
        std::snprintf(text, sizeof text, "Sim board %zu", n);
        SetText(r.deviceName, ENET_NAME_LEN, text);
        r.ipAddress = 0x0A000000u + static_cast<std::uint32_t>(n);  // 10.0.0.n onwards
        r.subnetMask = 0xFF000000u;
        r.gateway = 0x0AFFFFFEu;
        r.dhcp = n % 3 == 0 ? 1 : 0;
        SetText(r.firmwareVersion, ENET_FW_VERSION_LEN, "1.07");
        SetText(r.firmwareDate, ENET_FW_DATE_LEN, "2023-05-14");
        // The zero test must come first, as n % 0 is undefined. With unknownEvery 3, boards 3, 6
        // and 9 get the unknown type.
        r.deviceType =
            unknownEvery > 0 && n % unknownEvery == 0 ? SIM_UNKNOWN_TYPE : ENET_DEVICE_TYPE;
        r.dsw = static_cast<std::uint8_t>(i & 0x0F);
        r.tcpPort = 4001;
        r.baudCode = static_cast<std::uint16_t>(i % 8);
    }
    return boards;
}

}  // namespace quorvane::sim
