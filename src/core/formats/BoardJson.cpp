// SPDX-License-Identifier: MIT
#include "core/formats/BoardJson.h"

#include <cstring>
#include <limits>
#include <stdexcept>

#include "core/formats/BoardFields.h"
#include "core/wire/Ipv4.h"
#include "core/wire/TextField.h"

namespace quorvane {

namespace {

// Converts board records to JSON and back. Writing walks the BoardFields table, so keys and their
// order come from there, while reading asks for each key by name and fills a record that starts as
// zeros. Only mac is required; another absent key leaves zero or the default given at its call.
// Wrong input throws std::invalid_argument with a message that starts with the key, and
// RecordsFromJson puts the device's index in front of it.
void SetText(const nlohmann::json& device, const char* key, char* field, std::size_t width) {
    // Clearing first gives an absent key an empty field and fills the rest of a short text with
    // NULs.
    std::memset(field, 0, width);
    // The key must be known to exist before device[key]: on a const object that operator cannot
    // insert a missing one.
    if (!device.contains(key)) return;
    if (!device[key].is_string()) throw std::invalid_argument(std::string(key) + ": not a text");
    std::string latin1;
    if (!Utf8ToLatin1(device[key].get<std::string>(), latin1)) {
        throw std::invalid_argument(std::string(key) + ": not ISO-8859-1 text");
    }
    // A board's text ends at its first NUL: whatever follows one could never be read back.
    if (latin1.find('\0') != std::string::npos) {
        throw std::invalid_argument(std::string(key) + ": holds a NUL character");
    }
    // The width is compared after the conversion, so it counts ISO-8859-1 bytes: an e with an
    // acute accent takes two bytes in UTF-8 but one here. A text of exactly width bytes is
    // accepted and leaves no room for a NUL, so the field must be read with its width.
    if (latin1.size() > width) {
        throw std::invalid_argument(std::string(key) + ": longer than " + std::to_string(width) +
                                    " characters");
    }
    std::memcpy(field, latin1.data(), latin1.size());
}

std::uint32_t Address(const nlohmann::json& device, const char* key) {
    if (!device.contains(key)) return 0;
    // A value that is not a string becomes nullopt and so ends in the same error as a malformed
    // address.
    const auto parsed = device[key].is_string() ? ParseIpv4(device[key].get<std::string>())
                                                : std::nullopt;
    if (!parsed) throw std::invalid_argument(std::string(key) + ": not a dotted IPv4 address");
    return *parsed;
}

template <typename T>
T Number(const nlohmann::json& device, const char* key, T fallback) {
    if (!device.contains(key)) return fallback;
    const auto& v = device[key];
    // The integer and sign tests come before the unsigned comparison, where a negative number
    // would look huge. The limit is tested before the conversion to T, which would cut silently:
    // 65536 as a 16-bit number would become 0.
    if (!v.is_number_integer() || v.get<long long>() < 0 ||
        v.get<unsigned long long>() > std::numeric_limits<T>::max()) {
        throw std::invalid_argument(std::string(key) + ": not a number from 0 to " +
                                    std::to_string(std::numeric_limits<T>::max()));
    }
    return v.get<T>();
}

}  // namespace

const std::vector<std::string>& RecordFieldNames() {
    // Built on the first call and kept, so the returned reference stays valid for later calls.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> keys;
        for (const BoardField& f : BoardFields()) keys.emplace_back(f.key);
        return keys;
    }();
    return names;
}

nlohmann::ordered_json RecordToJson(const BoardRecord& r) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    // An ordered_json object keeps its keys in the order of insertion, which is what carries the
    // table's order into the output.
    for (const BoardField& f : BoardFields()) j[std::string(f.key)] = f.json(r);
    return j;
}

BoardRecord RecordFromJson(const nlohmann::json& d) {
    if (!d.is_object()) throw std::invalid_argument("device: not an object");
    BoardRecord r;
    // Later steps rely on these zeros: an absent dhcp is never assigned, and the dsw bits are only
    // ever switched on.
    std::memset(&r, 0, sizeof r);
    if (!d.contains("mac")) throw std::invalid_argument("mac: missing");
    if (!d["mac"].is_string()) throw std::invalid_argument("mac: not a string");
    const auto mac = ParseMac(d["mac"].get<std::string>());
    if (!mac) throw std::invalid_argument("mac: not six hex pairs");
    std::memcpy(r.mac, mac->data(), 6);
    r.deviceType = Number<std::uint32_t>(d, "device_type", ENET_DEVICE_TYPE);
    SetText(d, "serial_number", r.serialNumber, ENET_SERIAL_LEN);
    SetText(d, "device_name", r.deviceName, ENET_NAME_LEN);
    r.ipAddress = Address(d, "ip_address");
    r.subnetMask = Address(d, "subnet_mask");
    r.gateway = Address(d, "gateway");
    if (d.contains("dhcp")) {
        if (!d["dhcp"].is_boolean()) throw std::invalid_argument("dhcp: not true or false");
        r.dhcp = d["dhcp"].get<bool>() ? 1 : 0;
    }
    SetText(d, "firmware_version", r.firmwareVersion, ENET_FW_VERSION_LEN);
    SetText(d, "firmware_date", r.firmwareDate, ENET_FW_DATE_LEN);
    if (d.contains("dsw")) {
        const auto& dsw = d["dsw"];
        if (!dsw.is_array() || dsw.size() != 4) {
            throw std::invalid_argument("dsw: not an array of four true/false values");
        }
        for (int i = 0; i < 4; ++i) {
            if (!dsw[i].is_boolean()) throw std::invalid_argument("dsw: not true/false values");
            // Element i becomes bit i, so [true, false, true, false] gives 1 + 4 = 5.
            if (dsw[i].get<bool>()) r.dsw |= static_cast<std::uint8_t>(1U << i);
        }
    }
    r.tcpPort = Number<std::uint16_t>(d, "tcp_port", 0);
    r.baudCode = Number<std::uint16_t>(d, "baud_code", 7);
    return r;
}

nlohmann::ordered_json RecordsToJson(const std::vector<BoardRecord>& records) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& r : records) list.push_back(RecordToJson(r));
    nlohmann::ordered_json doc;
    doc["devices"] = std::move(list);
    return doc;
}

std::vector<BoardRecord> RecordsFromJson(const nlohmann::json& document) {
    // The tests run from left to right, each making the next one valid.
    if (!document.is_object() || !document.contains("devices") || !document["devices"].is_array()) {
        throw std::invalid_argument("devices: missing (expected {\"devices\": [...]})");
    }
    std::vector<BoardRecord> records;
    std::size_t index = 0;
    for (const auto& d : document["devices"]) {
        try {
            records.push_back(RecordFromJson(d));
        } catch (const std::invalid_argument& e) {
            // The index tells which device failed, as in "devices[2].mac: missing". One bad device
            // ends the whole read, and the records gathered before it are discarded.
            throw std::invalid_argument("devices[" + std::to_string(index) + "]." + e.what());
        }
        ++index;
    }
    return records;
}

}  // namespace quorvane
