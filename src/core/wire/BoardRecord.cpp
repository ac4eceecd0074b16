// SPDX-License-Identifier: MIT
#include "core/wire/BoardRecord.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstring>

#include "core/wire/TextField.h"

namespace quorvane {

// Builds, decodes and describes the 117-byte packets exchanged with a board. An outgoing packet
// starts zeroed with its command number already big-endian, and the caller fills the other fields
// in network order. An incoming datagram goes through DecodeReply, which tests only its length,
// copies it into a record and swaps the numbers to host order. The text functions take values
// already in host order.
BoardRecord MakeCommandPacket(std::uint8_t operation) {
    BoardRecord p;
    std::memset(&p, 0, sizeof p);
    std::memcpy(p.magic, "KWPT", 4);
    p.command = htons(ENET_COMMAND);
    p.operation = operation;
    return p;
}

BoardRecord MakeDiscoveryRequest() { return MakeCommandPacket(ENET_OP_DISCOVER); }

PacketBytes ToBytes(const BoardRecord& packet) {
    PacketBytes bytes;
    std::memcpy(bytes.data(), &packet, ENET_PACKET_SIZE);
    return bytes;
}

BoardRecord FromBytes(std::span<const std::uint8_t, ENET_PACKET_SIZE> bytes) {
    BoardRecord p;
    std::memcpy(&p, bytes.data(), ENET_PACKET_SIZE);
    return p;
}

DecodeResult DecodeReply(std::span<const std::uint8_t> datagram) {
    DecodeResult r;
    // The length is tested first because first<ENET_PACKET_SIZE>() requires at least that many
    // bytes; a datagram of 116 is TooShort, one of 118 TooLong.
    if (datagram.size() != ENET_PACKET_SIZE) {
        r.error = datagram.size() < ENET_PACKET_SIZE ? DecodeError::TooShort : DecodeError::TooLong;
        return r;
    }
    BoardRecord p = FromBytes(datagram.first<ENET_PACKET_SIZE>());
    ToReceivedForm(p);
    r.packet = p;
    return r;
}

// The command field is not converted, so after decoding it is still big-endian. The swap is its
// own inverse: on a little-endian host a second call on the same record undoes the first.
void ToReceivedForm(BoardRecord& p) {
    p.deviceType = ntohl(p.deviceType);
    p.ipAddress = ntohl(p.ipAddress);
    p.subnetMask = ntohl(p.subnetMask);
    p.gateway = ntohl(p.gateway);
    p.tcpPort = ntohs(p.tcpPort);
    p.baudCode = ntohs(p.baudCode);
}

void ToWireForm(BoardRecord& p) { ToReceivedForm(p); }

const char* DeviceTypeLabel(std::uint32_t deviceType) {
    return deviceType == ENET_DEVICE_TYPE ? ENET_LABEL_KNOWN : ENET_LABEL_UNKNOWN;
}

std::string DeviceTypeName(std::uint32_t deviceType) {
    std::string label = DeviceTypeLabel(deviceType);
    // In "ZAQENET   " the last character that is not a space is at index 6, so erasing starts at
    // 7.
    label.erase(label.find_last_not_of(' ') + 1);
    return label;
}

std::string FirmwareText(const BoardRecord& record) {
    // Appended piece by piece: GCC 12 misreads "v" + std::string as an overlapping copy.
    std::string text = "v";
    text += ShownField(record.firmwareVersion, ENET_FW_VERSION_LEN);
    text += ' ';
    text += ShownField(record.firmwareDate, ENET_FW_DATE_LEN);
    return text;
}

const char* DhcpStatusText(bool dhcp) { return dhcp ? "Enabled" : "Disabled"; }

const char* SwitchText(bool on) { return on ? "On" : "Off"; }

std::string DecodeBaud(std::uint16_t code) {
    // Codes from 7 upwards share the last entry, so a code such as 300 from a board cannot index
    // past the table.
    return ENET_BAUD_TEXTS[code < 7 ? code : 7];
}

std::optional<std::uint32_t> BaudRate(std::uint16_t code) {
    if (code >= ENET_BAUD_TEXTS.size()) return std::nullopt;
    return static_cast<std::uint32_t>(std::stoul(ENET_BAUD_TEXTS[code]));
}

std::uint16_t EncodeBaud(std::string_view text) {
    for (std::uint16_t code = 0; code < 7; ++code) {
        if (text == ENET_BAUD_TEXTS[code]) return code;
    }
    return 7;
}

std::optional<std::uint16_t> ParseBaud(std::string_view text) {
    for (std::uint16_t code = 0; code < ENET_BAUD_TEXTS.size(); ++code) {
        if (text == ENET_BAUD_TEXTS[code]) return code;
    }
    return std::nullopt;
}

std::string FormatMac(int count, const std::uint8_t* bytes) {
    std::string text;
    // Returning here also keeps a negative count from turning into a huge size in reserve.
    if (count <= 0) return text;
    text.reserve(static_cast<std::size_t>(count) * 3);
    AppendMac(text, count, bytes);
    return text;
}

void AppendMac(std::string& out, int count, const std::uint8_t* bytes) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    for (int i = 0; i < count; ++i) {
        if (i > 0) out += '-';
        out += HEX[bytes[i] >> 4];
        out += HEX[bytes[i] & 0x0F];
    }
}

std::optional<MacAddress> ParseMac(std::string_view text) {
    // Six pairs of digits and five separators make 17 characters; with the length fixed, the
    // indexing below needs no further bounds checks.
    if (text.size() != 17) return std::nullopt;
    // The first separator sets the one expected between all pairs, so a mix of "-" and ":" is
    // refused.
    const char separator = text[2];
    if (separator != '-' && separator != ':') return std::nullopt;
    MacAddress mac{};
    for (std::size_t i = 0; i < 6; ++i) {
        const std::size_t at = i * 3;
        // Pairs start at 0, 3, 6, 9, 12 and 15. The last has no separator after it, and at + 2
        // would then be 17, past the end.
        if (i < 5 && text[at + 2] != separator) return std::nullopt;
        unsigned value = 0;
        for (std::size_t k = 0; k < 2; ++k) {
            // The ctype functions need a value in unsigned char range; a negative char would be
            // undefined behaviour.
            const unsigned char c = static_cast<unsigned char>(text[at + k]);
            if (!std::isxdigit(c)) return std::nullopt;
            // "1B" gives 1, then 1 * 16 + 11 = 27.
            value = value * 16 + static_cast<unsigned>(std::isdigit(c) ? c - '0' : std::toupper(c) - 'A' + 10);
        }
        mac[i] = static_cast<std::uint8_t>(value);
    }
    return mac;
}

}  // namespace quorvane
