// SPDX-License-Identifier: MIT
#include "core/formats/BoardFields.h"

#include <algorithm>
#include <iterator>

#include "core/formats/JsonText.h"
#include "core/wire/Ipv4.h"
#include "core/wire/TextField.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

// Describes a board's record as a constant table, one entry per field, holding the functions that
// render it as text, as JSON text and as a JSON value. Exports, the table view and change reports
// walk this table through BoardFields, so its order is the order of their keys and columns, except
// in TableFields, which sorts by column. The two JSON functions of an entry must agree, because
// one exported document can hold boards written by either.
void AppendNumber(std::string& out, std::uint32_t number) { out += std::to_string(number); }

void AppendQuotedAddress(std::string& out, Ipv4Address address) {
    // An address's characters never need an escape.
    out += '"';
    AppendAddress(out, address);
    out += '"';
}

// These words go out without quotes, which makes them JSON booleans as well as the CSV text.
const char* FlagText(bool on) { return on ? "true" : "false"; }

// A text field of the record: the text form escaped for display, the JSON form its ISO-8859-1
// characters.
template <auto Member, std::size_t Width>
void TextForm(std::string& out, const BoardRecord& r) {
    // Member and width are template arguments, so each instantiation is a plain function whose
    // address fits the table's function pointers, which can carry no captured state.
    AppendShownField(out, r.*Member, Width);
}
template <auto Member, std::size_t Width>
void TextJson(std::string& out, const BoardRecord& r, std::size_t) {
    // The indent every appendJson receives is left unnamed where the value stays on one line.
    AppendJsonLatin1(out, r.*Member, Width);
}
template <auto Member, std::size_t Width>
Json TextValue(const BoardRecord& r) {
    // The JSON library holds strings as UTF-8 and its dump throws on other bytes by default, so
    // the record's ISO-8859-1 bytes are converted first.
    return Json(Latin1ToUtf8(FieldBytes(r.*Member, Width)));
}

// The address members of the packed record, each read by a function of its own: a pointer to
// member does not carry the packing, and reading an unaligned field through one is an aligned
// load.
Ipv4Address IpAddressOf(const BoardRecord& r) { return r.ipAddress; }
Ipv4Address SubnetMaskOf(const BoardRecord& r) { return r.subnetMask; }
Ipv4Address GatewayOf(const BoardRecord& r) { return r.gateway; }
template <Ipv4Address (*Get)(const BoardRecord&)>
void AddressForm(std::string& out, const BoardRecord& r) {
    // Get returns the address by value, so what is passed on is a copy and not a reference into
    // the packed record.
    AppendAddress(out, Get(r));
}
template <Ipv4Address (*Get)(const BoardRecord&)>
void AddressJson(std::string& out, const BoardRecord& r, std::size_t) {
    AppendQuotedAddress(out, Get(r));
}
template <Ipv4Address (*Get)(const BoardRecord&)>
Json AddressValue(const BoardRecord& r) {
    return Json(AddressToText(Get(r)));
}

// Constant data: ready before any constructor of a static object runs.
constexpr BoardField FIELD_TABLE[] = {
    {.key = MAC_KEY,
     .kind = BoardFieldKind::Mac,
     .appendText = [](std::string& out, const BoardRecord& r) { AppendMac(out, 6, r.mac); },
     .appendJson =
         [](std::string& out, const BoardRecord& r, std::size_t) {
             out += '"';
             AppendMac(out, 6, r.mac);
             out += '"';
         },
     .json = [](const BoardRecord& r) { return Json(FormatMac(6, r.mac)); },
     .heading = "MAC Address",
     .column = 2},
    {.key = "device_type",
     .kind = BoardFieldKind::Number,
     .appendText = [](std::string& out, const BoardRecord& r) { AppendNumber(out, r.deviceType); },
     .appendJson = [](std::string& out, const BoardRecord& r,
                      std::size_t) { AppendNumber(out, r.deviceType); },
     .json = [](const BoardRecord& r) { return Json(std::uint32_t{r.deviceType}); }},
    {.key = "label",
     .kind = BoardFieldKind::Text,
     .appendText = [](std::string& out,
                      const BoardRecord& r) { out += DeviceTypeName(r.deviceType); },
     .appendJson = [](std::string& out, const BoardRecord& r,
                      std::size_t) { AppendJsonString(out, DeviceTypeName(r.deviceType)); },
     .json = [](const BoardRecord& r) { return Json(DeviceTypeName(r.deviceType)); },
     .heading = "Type",
     .column = 0},
    {.key = SERIAL_NUMBER_KEY,
     .kind = BoardFieldKind::Text,
     .appendText = TextForm<&BoardRecord::serialNumber, ENET_SERIAL_LEN>,
     .appendJson = TextJson<&BoardRecord::serialNumber, ENET_SERIAL_LEN>,
     .json = TextValue<&BoardRecord::serialNumber, ENET_SERIAL_LEN>,
     .heading = "Serial Number",
     .column = 1},
    {.key = "device_name",
     .kind = BoardFieldKind::Text,
     .appendText = TextForm<&BoardRecord::deviceName, ENET_NAME_LEN>,
     .appendJson = TextJson<&BoardRecord::deviceName, ENET_NAME_LEN>,
     .json = TextValue<&BoardRecord::deviceName, ENET_NAME_LEN>,
     .heading = "Device Name",
     .column = 3},
    {.key = "ip_address",
     .kind = BoardFieldKind::Address,
     .appendText = AddressForm<IpAddressOf>,
     .appendJson = AddressJson<IpAddressOf>,
     .json = AddressValue<IpAddressOf>,
     .heading = "IP Address",
     .column = 4},
    {.key = "subnet_mask",
     .kind = BoardFieldKind::Address,
     .appendText = AddressForm<SubnetMaskOf>,
     .appendJson = AddressJson<SubnetMaskOf>,
     .json = AddressValue<SubnetMaskOf>},
    {.key = "gateway",
     .kind = BoardFieldKind::Address,
     .appendText = AddressForm<GatewayOf>,
     .appendJson = AddressJson<GatewayOf>,
     .json = AddressValue<GatewayOf>},
    {.key = "dhcp",
     .kind = BoardFieldKind::Flag,
     .appendText = [](std::string& out, const BoardRecord& r) { out += FlagText(r.dhcp != 0); },
     .appendJson = [](std::string& out, const BoardRecord& r,
                      std::size_t) { out += FlagText(r.dhcp != 0); },
     .json = [](const BoardRecord& r) { return Json(r.dhcp != 0); },
     .heading = "DHCP",
     .column = 5,
     .shown = [](const BoardRecord& r) { return std::string(DhcpStatusText(r.dhcp != 0)); }},
    {.key = "firmware_version",
     .kind = BoardFieldKind::Text,
     .appendText = TextForm<&BoardRecord::firmwareVersion, ENET_FW_VERSION_LEN>,
     .appendJson = TextJson<&BoardRecord::firmwareVersion, ENET_FW_VERSION_LEN>,
     .json = TextValue<&BoardRecord::firmwareVersion, ENET_FW_VERSION_LEN>,
     // The table shows version and date in one column.
     .heading = "Firmware",
     .column = 6,
     .shown = FirmwareText},
    {.key = "firmware_date",
     .kind = BoardFieldKind::Text,
     .appendText = TextForm<&BoardRecord::firmwareDate, ENET_FW_DATE_LEN>,
     .appendJson = TextJson<&BoardRecord::firmwareDate, ENET_FW_DATE_LEN>,
     .json = TextValue<&BoardRecord::firmwareDate, ENET_FW_DATE_LEN>},
    {.key = "dsw",
     .kind = BoardFieldKind::Switches,
     .appendText =
         [](std::string& out, const BoardRecord& r) {
             for (int i = 0; i < 4; ++i) {
                 // A semicolon keeps the four states in one CSV cell: AppendBoardCsv quotes only
                 // fields of kind Text, so a comma here would split this one into four columns.
                 if (i > 0) out += ';';
                 out += SwitchText(DswOn(r.dsw, i));
             }
         },
     .appendJson =
         [](std::string& out, const BoardRecord& r, std::size_t indent) {
             out += "[\n";
             for (int i = 0; i < 4; ++i) {
                 // The indent is that of the line holding the key. FormatJson places a board at 4
                 // and its keys at 6, so the four values stand at 8 and the closing bracket
                 // returns to 6.
                 out.append(indent + 2, ' ');
                 out += FlagText(DswOn(r.dsw, i));
                 // The last value gets no comma, since JSON allows none before the closing
                 // bracket.
                 out += i < 3 ? ",\n" : "\n";
             }
             out.append(indent, ' ');
             out += ']';
         },
     .json =
         [](const BoardRecord& r) {
             return Json::array(
                 {DswOn(r.dsw, 0), DswOn(r.dsw, 1), DswOn(r.dsw, 2), DswOn(r.dsw, 3)});
         }},
    {.key = "tcp_port",
     .kind = BoardFieldKind::Number,
     .appendText = [](std::string& out, const BoardRecord& r) { AppendNumber(out, r.tcpPort); },
     .appendJson = [](std::string& out, const BoardRecord& r,
                      std::size_t) { AppendNumber(out, r.tcpPort); },
     .json = [](const BoardRecord& r) { return Json(std::uint16_t{r.tcpPort}); },
     .heading = "TCP Port",
     .column = 7},
    {.key = "baud_code",
     .kind = BoardFieldKind::Number,
     .appendText = [](std::string& out, const BoardRecord& r) { AppendNumber(out, r.baudCode); },
     .appendJson = [](std::string& out, const BoardRecord& r,
                      std::size_t) { AppendNumber(out, r.baudCode); },
     .json = [](const BoardRecord& r) { return Json(std::uint16_t{r.baudCode}); }},
    {.key = "baud",
     .kind = BoardFieldKind::Number,
     .appendText =
         [](std::string& out, const BoardRecord& r) {
             // A code without a rate appends nothing; the caller has already written the
             // separator, so the row keeps its column count with an empty cell.
             if (const auto rate = BaudRate(r.baudCode)) AppendNumber(out, *rate);
         },
     .appendJson =
         [](std::string& out, const BoardRecord& r, std::size_t) {
             const auto rate = BaudRate(r.baudCode);
             if (rate) {
                 AppendNumber(out, *rate);
             } else {
                 // The key is already in the output by now, so some value must follow it or the
                 // document would not parse.
                 out += "null";
             }
         },
     .json =
         [](const BoardRecord& r) {
             const auto rate = BaudRate(r.baudCode);
             // Two codes that both lack a rate give null here and compare equal, so ChangedFields
             // reports such a change under baud_code but not under baud.
             return rate ? Json(*rate) : Json(nullptr);
         },
     // The table shows the rate a board runs at: 115200 for a code outside the table.
     .heading = "Baud",
     .column = 8,
     .shown = [](const BoardRecord& r) { return DecodeBaud(r.baudCode); }},
};

}  // namespace

// The vector is filled on the first call, exactly once even if threads race, and stays unchanged
// afterwards. BoardFieldByKey and TableFields hand out pointers into it, so it must not be resized
// or returned by value.
const std::vector<BoardField>& BoardFields() {
    static const std::vector<BoardField> fields(std::begin(FIELD_TABLE), std::end(FIELD_TABLE));
    return fields;
}

// Compares keys exactly, case included, one entry after another. The result is null for an unknown
// key, and also for INTERFACES_KEY and WARNINGS_KEY, which belong to a scan's board and have no
// entry in the table.
const BoardField* BoardFieldByKey(std::string_view key) {
    // The loop variable has to be a reference: the address of a copy would dangle after the
    // return.
    for (const BoardField& f : BoardFields()) {
        if (f.key == key) return &f;
    }
    return nullptr;
}

const std::vector<const BoardField*>& TableFields() {
    static const std::vector<const BoardField*> columns = [] {
        std::vector<const BoardField*> shown;
        for (const BoardField& f : BoardFields()) {
            // The heading alone decides whether a field is shown. An entry with a heading but no
            // column would keep -1 and sort to the front.
            if (f.heading) shown.push_back(&f);
        }
        // The column numbers run from 0 to 8 without a repeat, so the order is fully determined
        // although std::sort is not stable. The label, third in the record's order, comes first,
        // followed by the serial number and then the MAC address.
        std::sort(shown.begin(), shown.end(),
                  [](const BoardField* a, const BoardField* b) { return a->column < b->column; });
        return shown;
    }();
    return columns;
}

std::string FieldText(const BoardField& field, const BoardRecord& record) {
    std::string text;
    field.appendText(text, record);
    return text;
}

std::string TableCell(const BoardField& field, const BoardRecord& record) {
    // Only dhcp, firmware_version and baud have a cell function of their own. For a baud code
    // without a rate, FieldText gives an empty string while this gives the text from DecodeBaud.
    return field.shown ? field.shown(record) : FieldText(field, record);
}

// Compares the fields' JSON values rather than the record's bytes, so a difference that no field's
// value shows is not reported. A dhcp value going from 1 to 2 is true both times and yields no
// change. One changed member can yield two entries: a new baud code that maps to another rate is
// listed under baud_code and baud.
std::vector<FieldChange> ChangedFields(const BoardRecord& before, const BoardRecord& after) {
    std::vector<FieldChange> changes;
    for (const BoardField& f : BoardFields()) {
        nlohmann::ordered_json from = f.json(before);
        nlohmann::ordered_json to = f.json(after);
        // Both values are moved into the change only after the comparison has read them; the key
        // is copied into a string that the change owns.
        if (from != to) changes.push_back({std::string(f.key), std::move(from), std::move(to)});
    }
    return changes;
}

}  // namespace quorvane
