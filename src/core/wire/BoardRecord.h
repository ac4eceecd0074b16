// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvane {

inline constexpr std::size_t ENET_PACKET_SIZE = 117;
inline constexpr std::uint16_t ENET_UDP_PORT = 10004;
inline constexpr std::uint16_t ENET_COMMAND = 4;
inline constexpr std::uint32_t ENET_DEVICE_TYPE = 201;
inline constexpr std::uint8_t ENET_OP_DISCOVER = 0;
inline constexpr std::uint8_t ENET_OP_REPLY = 1;  // what the simulator puts in its replies
inline constexpr std::uint8_t ENET_OP_CONFIGURE = 2;

inline constexpr std::size_t ENET_SERIAL_LEN = 10;
inline constexpr std::size_t ENET_FW_VERSION_LEN = 5;
inline constexpr std::size_t ENET_FW_DATE_LEN = 10;
inline constexpr std::size_t ENET_NAME_LEN = 26;

// The datagram exactly as it travels, 117 bytes without padding. On the wire every number is
// big-endian; a record in "received form" has the six numeric fields in host order instead.
#pragma pack(push, 1)
struct BoardRecord {
    char magic[4];
    std::uint16_t command;
    std::uint8_t operation;
    std::uint8_t reserved1;
    std::uint8_t mac[6];
    char serialNumber[ENET_SERIAL_LEN];
    std::uint32_t ipAddress;
    std::uint32_t subnetMask;
    std::uint32_t gateway;
    std::uint8_t dhcp;
    char firmwareVersion[ENET_FW_VERSION_LEN];
    char firmwareDate[ENET_FW_DATE_LEN];
    std::uint32_t deviceType;
    std::uint8_t dsw;
    char deviceName[ENET_NAME_LEN];
    std::uint16_t tcpPort;
    std::uint16_t baudCode;
    std::uint8_t reserved2[30];
};
#pragma pack(pop)
static_assert(sizeof(BoardRecord) == ENET_PACKET_SIZE);

using MacAddress = std::array<std::uint8_t, 6>;
using PacketBytes = std::array<std::uint8_t, ENET_PACKET_SIZE>;

// Why a datagram is not a reply.
enum class DecodeError { TooShort, TooLong };

struct DecodeResult {
    std::optional<BoardRecord> packet;  // in received form when set
    DecodeError error = DecodeError::TooShort;
};

// A zeroed packet with magic "KWPT" and command 4 (big-endian) and the given operation.
BoardRecord MakeCommandPacket(std::uint8_t operation);
// The discovery request: "KWPT", command 4, operation 0, everything else 0.
BoardRecord MakeDiscoveryRequest();

PacketBytes ToBytes(const BoardRecord& packet);
BoardRecord FromBytes(std::span<const std::uint8_t, ENET_PACKET_SIZE> bytes);

// Any datagram of exactly 117 bytes is a reply; the result is in received form.
DecodeResult DecodeReply(std::span<const std::uint8_t> datagram);

// Converts the four 32-bit and two 16-bit numeric fields between network and host order, in place.
// The two are the same swap; both names exist so that call sites say which way they go.
void ToReceivedForm(BoardRecord& packet);
void ToWireForm(BoardRecord& packet);

// "ZAQENET   " (10 characters) for type 201, else "Unknown    " (11 characters).
const char* DeviceTypeLabel(std::uint32_t deviceType);
inline constexpr const char* ENET_LABEL_KNOWN = "ZAQENET   ";
inline constexpr const char* ENET_LABEL_UNKNOWN = "Unknown    ";
// The label without its padding, "ZAQENET" or "Unknown": what scripts read and the command
// line's texts show.
std::string DeviceTypeName(std::uint32_t deviceType);

// Baud-rate code table: codes 0-6 give their text, every other code "115200".
inline constexpr std::array<const char*, 8> ENET_BAUD_TEXTS = {
    "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
std::string DecodeBaud(std::uint16_t code);
// The rate of a code in the table (0-7) as a number; nothing for a code outside it, which
// DecodeBaud shows as "115200".
std::optional<std::uint32_t> BaudRate(std::uint16_t code);
// Whole, case-sensitive match against "1200".."57600"; anything else, "115200" included, is 7.
std::uint16_t EncodeBaud(std::string_view text);
// Strict form for user input: the code of one of the eight texts, or nothing.
std::optional<std::uint16_t> ParseBaud(std::string_view text);

// Upper-case hex pairs joined by "-": 00-0A-1B-2C-3D-4E. Returned by value, so callers on
// different threads never share a buffer.
std::string FormatMac(int count, const std::uint8_t* bytes);
// FormatMac's text appended to out.
void AppendMac(std::string& out, int count, const std::uint8_t* bytes);
// The six MAC bytes as one number, a key for tables of boards.
inline std::uint64_t MacKey(const std::uint8_t* mac) {
    std::uint64_t key = 0;
    for (int i = 0; i < 6; ++i) key = (key << 8) | mac[i];
    return key;
}

// Six hex pairs joined by "-" or ":", either case.
std::optional<MacAddress> ParseMac(std::string_view text);

// DSW bit n (0 = DSW1) as a bool; bits 4-7 are ignored.
inline bool DswOn(std::uint8_t dsw, int index) { return (dsw >> index) & 1U; }

// How a record's settings are shown wherever a board is listed or inspected.
// "v", the firmware version, " ", the firmware date, both escaped: "v1.42 2024-03-01".
std::string FirmwareText(const BoardRecord& record);
// "Enabled" or "Disabled".
const char* DhcpStatusText(bool dhcp);
// A DIP switch: "On" or "Off".
const char* SwitchText(bool on);

}  // namespace quorvane
