// SPDX-License-Identifier: MIT
// Plans as a user or a spreadsheet writes them, and as a scan's CSV writes them. The fuzzer's
// bytes are read as a plan as they are, and also become boards whose CSV is read back as a
// plan: whatever the bytes, reading never fails but with a named problem; and a scan's CSV
// names every board by its own MAC and serial number, gives it its own texts byte for byte and
// would change nothing.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "cli/PlanFile.h"
#include "cli/PlanResolution.h"
#include "core/formats/BoardExport.h"
#include "core/wire/TextField.h"

namespace {

using namespace quorvane;
using fuzz::Require;

void CheckAnyText(const std::string& text) {
    const cli::PlanReadResult read = cli::ReadPlan(text);
    for (const cli::PlanProblem& p : read.problems) {
        Require(p.line >= 1, "a problem names a line");
        // The reason may quote a cell as it is; what the user is shown is escaped.
        const std::string shown = cli::ProblemText("plan.csv", p);
        Require(!p.text.empty() && shown.find('\n') == std::string::npos &&
                    shown.find('\x1b') == std::string::npos,
                "a problem says why, shown on one line with no byte that acts on a terminal",
                shown);
    }
    if (!read.problems.empty()) return;
    Require(!read.plan.rows.empty() && read.plan.rows.size() <= cli::PLAN_MAX_ROWS,
            "a plan read has rows, never more than the limit");
    for (const cli::PlanRow& row : read.plan.rows) {
        Require(row.given.size() == cli::SettingFields().size(), "a row has a value per field");
        Require(read.plan.key != cli::PlanKey::Mac || row.mac.has_value(), "a row names its board");
    }
}

// Up to eight boards, each from 64 bytes of the input: its texts whatever bytes they are (up to
// the first NUL), its numbers from the rest.
std::vector<BoardRecord> BoardsOf(const std::uint8_t* data, std::size_t size) {
    std::vector<BoardRecord> boards;
    for (std::size_t at = 0; at + 64 <= size && boards.size() < 8; at += 64) {
        const std::uint8_t* b = data + at;
        BoardRecord r{};
        r.mac[0] = 0x02;
        r.mac[5] = static_cast<std::uint8_t>(boards.size());
        r.deviceType = ENET_DEVICE_TYPE;
        std::memcpy(r.serialNumber, b, std::min<std::size_t>(ENET_SERIAL_LEN, 16));
        std::memcpy(r.deviceName, b + 16, ENET_NAME_LEN);
        std::memcpy(r.firmwareVersion, b + 42, std::min<std::size_t>(ENET_FW_VERSION_LEN, 8));
        r.ipAddress = 0x0A000001u + static_cast<std::uint32_t>(boards.size());
        r.subnetMask = 0xFFFFFF00u;
        r.dhcp = b[50] & 1;
        r.tcpPort = static_cast<std::uint16_t>(b[51] << 8 | b[52]);
        r.baudCode = b[53] % 16;
        boards.push_back(r);
    }
    return boards;
}

void CheckScanCsv(const std::vector<BoardRecord>& boards) {
    if (boards.empty()) return;
    const std::string csv = FormatCsv(boards);
    const cli::PlanReadResult read = cli::ReadPlan(csv);
    Require(read.problems.empty(), "a scan's CSV is a plan",
            read.problems.empty() ? csv : read.problems.front().text);
    Require(read.plan.rows.size() == boards.size(), "a row per board", csv);
    BoardTable table;
    for (const BoardRecord& b : boards) table.Add(b, {b.ipAddress, 1, "lan0"});
    const cli::PlanResolution resolution = cli::ResolvePlan(read.plan, table, {});
    Require(resolution.conflicts.empty(), "a scan's CSV conflicts with nothing",
            resolution.conflicts.empty() ? csv : resolution.conflicts.front().text);
    const auto nameField =
        static_cast<std::size_t>(cli::FieldByKey("device_name") - cli::SettingFields().data());
    for (std::size_t i = 0; i < boards.size(); ++i) {
        const cli::PlanRow& row = read.plan.rows[i];
        std::string serial;
        Require(Utf8ToLatin1(row.serialNumber, serial) &&
                    serial == FieldBytes(boards[i].serialNumber, ENET_SERIAL_LEN),
                "the serial number reads back byte for byte", row.serialNumber);
        const std::string name = FieldBytes(boards[i].deviceName, ENET_NAME_LEN);
        std::string read_name;
        if (row.given[nameField]) Utf8ToLatin1(*row.given[nameField], read_name);
        Require(read_name == name, "the name reads back byte for byte", name);
        Require(!resolution.rows[i].NeedsCommand(), "a scan's CSV applied back changes nothing",
                resolution.rows[i].changes.empty()
                    ? std::string()
                    : cli::ChangeText(resolution.rows[i].changes.front()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckAnyText(std::string(reinterpret_cast<const char*>(data), size));
    CheckScanCsv(BoardsOf(data, size));
    return 0;
}
