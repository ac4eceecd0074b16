// SPDX-License-Identifier: MIT
#include "cli/PlanFile.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "core/formats/BoardFields.h"
#include "core/formats/CsvReader.h"

namespace quorvane::cli {

namespace {

// A plan's columns are the board's JSON keys, so that a scan's CSV is a plan once edited.
constexpr std::string_view MAC_COLUMN = MAC_KEY;
constexpr std::string_view SERIAL_COLUMN = SERIAL_NUMBER_KEY;

// What each header column is for.
struct Columns {
    std::optional<std::size_t> mac;
    std::optional<std::size_t> serial;
    std::vector<const SettingField*> fieldOf;  // per column; nullptr for mac, serial and others
};

Columns ReadHeader(const CsvRecord& header, Plan& plan, std::vector<PlanProblem>& problems) {
    Columns columns;
    std::map<std::string, std::size_t> seen;
    for (std::size_t c = 0; c < header.cells.size(); ++c) {
        std::string name = header.cells[c];
        // Spreadsheets pad headers and change their case; a key is still a key.
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        columns.fieldOf.push_back(nullptr);
        if (name.empty()) continue;
        if (const auto [at, fresh] = seen.emplace(name, c + 1); !fresh) {
            problems.push_back({header.line, c + 1, name,
                                "the column appears twice (also column " +
                                    std::to_string(at->second) + ")"});
            continue;
        }
        if (name == MAC_COLUMN) {
            columns.mac = c;
        } else if (name == SERIAL_COLUMN) {
            columns.serial = c;
        } else if (const SettingField* field = FieldByKey(name)) {
            columns.fieldOf.back() = field;
        } else {
            plan.ignoredColumns.push_back(header.cells[c]);
        }
    }
    if (!columns.mac && !columns.serial) {
        problems.push_back({header.line, 0, "",
                            "the header names no column that identifies the board (mac or "
                            "serial_number)"});
    }
    plan.key = columns.mac ? PlanKey::Mac : PlanKey::SerialNumber;
    return columns;
}

void ReadRow(const CsvRecord& record, const Columns& columns, const CsvRecord& header, Plan& plan,
             std::vector<PlanProblem>& problems) {
    const auto nameOf = [&header](std::size_t c) {
        return c < header.cells.size() ? header.cells[c] : std::string();
    };
    if (record.cells.size() > header.cells.size()) {
        problems.push_back({record.line, header.cells.size() + 1, "",
                            "the row has " + std::to_string(record.cells.size()) +
                                " cells, the header " + std::to_string(header.cells.size())});
        return;
    }
    // Cells missing at the end of a row are empty ones: they keep the board's values.
    const auto cell = [&record](std::optional<std::size_t> c) {
        return c && *c < record.cells.size() ? record.cells[*c] : std::string();
    };
    PlanRow row;
    row.line = record.line;
    row.given.resize(SettingFields().size());
    row.serialNumber = cell(columns.serial);
    if (plan.key == PlanKey::Mac) {
        const std::string text = cell(columns.mac);
        row.mac = ParseMac(text);
        if (!row.mac) {
            problems.push_back({record.line, *columns.mac + 1, nameOf(*columns.mac),
                                text.empty() ? "no MAC address: each row names its board"
                                             : "'" + text + "' is not a MAC address (six hex "
                                                            "pairs joined by - or :)"});
        }
    } else if (row.serialNumber.empty()) {
        problems.push_back({record.line, *columns.serial + 1, nameOf(*columns.serial),
                            "no serial number: each row names its board"});
    }
    const auto fields = SettingFields();
    for (std::size_t c = 0; c < record.cells.size(); ++c) {
        const SettingField* field = columns.fieldOf[c];
        if (field == nullptr || record.cells[c].empty()) continue;
        if (const auto why = CheckValue(*field, record.cells[c])) {
            problems.push_back({record.line, c + 1, nameOf(c), *why});
            continue;
        }
        row.given[static_cast<std::size_t>(field - fields.data())] = record.cells[c];
    }
    plan.rows.push_back(std::move(row));
}

}  // namespace

bool PlanRow::AnyGiven() const {
    return std::any_of(given.begin(), given.end(), [](const auto& v) { return v.has_value(); });
}

PlanReadResult ReadPlan(std::string_view csv) {
    PlanReadResult result;
    const CsvReadResult read = ReadCsv(csv);
    if (read.error) {
        result.problems.push_back({read.error->line, read.error->column, "", read.error->text});
        return result;
    }
    if (read.records.empty()) {
        result.problems.push_back({1, 0, "", "the plan is empty: it needs a header row"});
        return result;
    }
    const CsvRecord& header = read.records.front();
    const Columns columns = ReadHeader(header, result.plan, result.problems);
    if (!result.problems.empty()) return result;
    for (std::size_t r = 1; r < read.records.size(); ++r) {
        ReadRow(read.records[r], columns, header, result.plan, result.problems);
    }
    if (read.records.size() == 1) {
        result.problems.push_back({header.line, 0, "", "the plan has a header but no rows"});
    }
    return result;
}

std::string ProblemText(const std::string& file, const PlanProblem& p) {
    std::string text = file + ":" + std::to_string(p.line) + ": ";
    if (p.column > 0) {
        text += "column " + std::to_string(p.column);
        if (!p.columnName.empty()) text += " (" + p.columnName + ")";
        text += ": ";
    }
    return text + p.text;
}

std::string RowIdentity(const Plan& plan, const PlanRow& row) {
    if (plan.key == PlanKey::Mac && row.mac) return "MAC " + FormatMac(6, row.mac->data());
    return "serial number " + row.serialNumber;
}

}  // namespace quorvane::cli
