// SPDX-License-Identifier: MIT
#include "protocol/DeviceExport.h"

#include "protocol/DeviceJson.h"

namespace quorvane {

namespace {

std::string CsvField(const std::string& value) {
    if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string CsvValue(const nlohmann::ordered_json& v) {
    if (v.is_null()) return {};
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    if (v.is_array()) {
        std::string s;
        for (const auto& b : v) s += std::string(s.empty() ? "" : ";") + SwitchText(b.get<bool>());
        return s;
    }
    return v.dump();
}

}  // namespace

std::string FormatJson(const std::vector<EnetPacket>& devices) {
    return DevicesToJson(devices).dump(2) + '\n';
}

std::string FormatCsv(const std::vector<EnetPacket>& devices) {
    std::string text;
    const auto& names = DeviceFieldNames();
    for (std::size_t i = 0; i < names.size(); ++i) text += (i ? "," : "") + names[i];
    text += "\r\n";
    for (const auto& r : devices) {
        const nlohmann::ordered_json j = DeviceToJson(r);
        for (std::size_t i = 0; i < names.size(); ++i) {
            text += (i ? "," : "") + CsvField(CsvValue(j[names[i]]));
        }
        text += "\r\n";
    }
    return text;
}

std::string FormatExport(ExportFormat format, const std::vector<EnetPacket>& devices) {
    return format == ExportFormat::Csv ? FormatCsv(devices) : FormatJson(devices);
}

}  // namespace quorvane
