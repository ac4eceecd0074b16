// SPDX-License-Identifier: MIT
#include "cli/PlanFile.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

#include "core/formats/BoardFields.h"
#include "core/formats/CsvReader.h"
#include "core/wire/TextField.h"

namespace quorvane::cli {

namespace {

// A plan's columns are the board's JSON keys, so that a scan's CSV is a plan once edited.
constexpr std::string_view MAC_COLUMN = MAC_KEY;
constexpr std::string_view SERIAL_COLUMN = SERIAL_NUMBER_KEY;
// Header names are lowercased before they are compared, so these keys must themselves be lower
// case to match.
constexpr const char* NAME_COLUMN = "device_name";
constexpr const char* DHCP_COLUMN = "dhcp";

// Why a text cell (as a scan's CSV writes one) cannot be read, or nothing with its bytes in
// latin1.
std::optional<std::string> TextProblem(const std::string& cell, const std::string& what,
                                       std::string& latin1) {
    // The text in latin1 is only to be used when nothing is returned; both callers report the
    // reason and leave it alone otherwise.
    switch (ReadDisplayed(cell, latin1)) {
        case DisplayedText::Read:
            return std::nullopt;
        case DisplayedText::NotUtf8:
            return "the " + what + " is not UTF-8 text (save the plan as UTF-8)";
        case DisplayedText::OutsideLatin1:
            break;
    }
    return "the " + what + " holds a character outside ISO-8859-1";
}

// What each header column is for.
struct Columns {
    // Zero-based positions in the header. Problems report columns counted from 1, hence the + 1
    // wherever one is recorded.
    std::optional<std::size_t> mac;
    std::optional<std::size_t> serial;
    std::vector<const SettingField*> fieldOf;  // per column; nullptr for mac, serial and others
};

// Problems are collected rather than thrown, so one pass names every bad column. ReadPlan stops
// before the first row if any was found, which is what lets ReadRow rely on the key column being
// there.
Columns ReadHeader(const CsvRecord& header, Plan& plan, std::vector<PlanProblem>& problems) {
    Columns columns;
    std::map<std::string, std::size_t> seen;
    for (std::size_t c = 0; c < header.cells.size(); ++c) {
        std::string name = header.cells[c];
        // Spreadsheets pad headers and change their case; a key is still a key.
        name.erase(0, name.find_first_not_of(" \t"));
        // A name of blanks only was emptied by the erase above; here npos + 1 wraps to 0, so
        // erasing from 0 leaves it empty.
        name.erase(name.find_last_not_of(" \t") + 1);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        // Pushed before any continue, so that fieldOf keeps one entry per header column and can be
        // indexed by cell position.
        columns.fieldOf.push_back(nullptr);
        if (name.empty()) {
            // A column without a name holds nothing the plan reads: said, not dropped unseen.
            plan.ignoredColumns.push_back("column " + std::to_string(c + 1) + " (no name)");
            continue;
        }
        // Compared after trimming and lowercasing: "mac,dhcp, MAC" reports column 3 as a repeat of
        // column 1. Columns the plan would ignore are held to this too.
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
            // Kept as the header spells it, so the user recognises the column.
            plan.ignoredColumns.push_back(header.cells[c]);
        }
    }
    if (!columns.mac && !columns.serial) {
        problems.push_back({header.line, 0, "",
                            "the header names no column that identifies the board (mac or "
                            "serial_number)"});
    }
    // With both columns present the MAC identifies the board, and the serial number is still read
    // into the row.
    plan.key = columns.mac ? PlanKey::Mac : PlanKey::SerialNumber;
    return columns;
}

// Adds one row to the plan, even when some of its cells had problems, so the rows are only usable
// if the problem list ends up empty. A row that is too long is not added at all.
void ReadRow(const CsvRecord& record, const Columns& columns, const CsvRecord& header, Plan& plan,
             std::vector<PlanProblem>& problems) {
    const auto nameOf = [&header](std::size_t c) {
        return c < header.cells.size() ? header.cells[c] : std::string();
    };
    if (record.cells.size() > header.cells.size()) {
        // Points at the first surplus cell: with 4 header columns and 6 cells, column 5. Returning
        // here also keeps the cell loop below within fieldOf.
        problems.push_back({record.line, header.cells.size() + 1, "",
                            "the row has " + std::to_string(record.cells.size()) +
                                " cells, the header " + std::to_string(header.cells.size())});
        return;
    }
    // Cells missing at the end of a row are empty ones: they keep the board's values.
    const auto cell = [&record](std::optional<std::size_t> c) {
        // A column the header lacks reads as empty too, just like a cell past the end of the row.
        return c && *c < record.cells.size() ? record.cells[*c] : std::string();
    };
    PlanRow row;
    row.line = record.line;
    // One slot per setting in the order of SettingFields, not of the plan's columns; a slot left
    // unset means no change was asked for.
    row.given.resize(SettingFields().size());
    if (columns.serial) {
        const std::string text = cell(columns.serial);
        std::string latin1;
        if (const auto why = TextProblem(text, "serial number", latin1)) {
            problems.push_back({record.line, *columns.serial + 1, nameOf(*columns.serial), *why});
        } else {
            row.serialNumber = Latin1ToUtf8(latin1);
        }
    }
    if (plan.key == PlanKey::Mac) {
        const std::string text = cell(columns.mac);
        row.mac = ParseMac(text);
        if (!row.mac) {
            problems.push_back({record.line, *columns.mac + 1, nameOf(*columns.mac),
                                text.empty() ? "no MAC address: each row names its board"
                                             : "'" + text + "' is not a MAC address (six hex "
                                                            "pairs joined by - or :)"});
        }
    } else if (row.serialNumber.empty() && cell(columns.serial).empty()) {
        // Reached only if the cell itself is empty: one that could not be read also leaves
        // serialNumber empty, but has been reported above already.
        problems.push_back({record.line, *columns.serial + 1, nameOf(*columns.serial),
                            "no serial number: each row names its board"});
    }
    const auto fields = SettingFields();
    for (std::size_t c = 0; c < record.cells.size(); ++c) {
        const SettingField* field = columns.fieldOf[c];
        // An empty cell leaves its slot unset; it does not ask for an empty value.
        if (field == nullptr || record.cells[c].empty()) continue;
        std::string value = record.cells[c];
        if (std::string_view(field->key) == NAME_COLUMN) {
            std::string latin1;
            if (const auto why = TextProblem(value, "device name", latin1)) {
                problems.push_back({record.line, c + 1, nameOf(c), *why});
                continue;
            }
            value = Latin1ToUtf8(latin1);
            // A board's own name with a control byte stands as long as it is not sent.
            if (latin1.size() <= ENET_NAME_LEN) {
                if (const auto why = CheckDeviceName(latin1)) {
                    row.unsendable.push_back({field, {record.line, c + 1, nameOf(c), *why}});
                }
            }
        } else if (std::string_view(field->key) == DHCP_COLUMN) {
            // Spreadsheets may write TRUE for true. The unsigned char matters, since tolower is
            // undefined for negative values.
            std::transform(value.begin(), value.end(), value.begin(),
                           [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        }
        // Columns are unique, so the last unsendable entry has this field only if this very cell
        // was just put there. Such a value skips CheckValue and is still stored.
        if (row.unsendable.empty() || row.unsendable.back().first != field) {
            if (const auto why = CheckValue(*field, value)) {
                problems.push_back({record.line, c + 1, nameOf(c), *why});
                continue;
            }
        }
        // The subtraction gives the slot's index, which needs FieldByKey to point into the same
        // table that SettingFields returns.
        row.given[static_cast<std::size_t>(field - fields.data())] = value;
    }
    plan.rows.push_back(std::move(row));
}

}  // namespace

bool PlanRow::AnyGiven() const {
    return std::any_of(given.begin(), given.end(), [](const auto& v) { return v.has_value(); });
}

PlanReadResult ReadPlan(std::istream& csv) {
    PlanReadResult result;
    CsvReader reader(csv);
    const std::optional<CsvRecord> header = reader.Next();
    // Only to be called when the reader has an error, as it is dereferenced unchecked.
    const auto readError = [&reader, &result] {
        const CsvError& e = *reader.Error();
        result.problems.push_back({e.line, e.column, "", e.text});
    };
    if (!header) {
        if (reader.Error()) {
            readError();
        } else {
            result.problems.push_back({1, 0, "", "the plan is empty: it needs a header row"});
        }
        return result;
    }
    const Columns columns = ReadHeader(*header, result.plan, result.problems);
    // Without a sound header, the rows could not be matched to settings.
    if (!result.problems.empty()) return result;
    std::size_t rows = 0;
    while (const std::optional<CsvRecord> record = reader.Next()) {
        // Counted before reading, so exactly PLAN_MAX_ROWS rows pass and the next one ends the
        // reading.
        if (++rows > PLAN_MAX_ROWS) {
            result.problems.push_back(
                {record->line, 0, "",
                 "the plan has more than " + std::to_string(PLAN_MAX_ROWS) + " rows: split it"});
            return result;
        }
        ReadRow(*record, columns, *header, result.plan, result.problems);
    }
    // Next returns nothing both at the end of the text and on an error, so the two are told apart
    // here.
    if (reader.Error()) {
        // A text that is not CSV is named alone: what its rows seemed to hold means little.
        result = PlanReadResult{};
        readError();
        return result;
    }
    // Uses the count of rows read, not plan.rows, which lacks rows that were too long.
    if (rows == 0) {
        result.problems.push_back({header->line, 0, "", "the plan has a header but no rows"});
    }
    return result;
}

PlanReadResult ReadPlan(std::string_view csv) {
    std::istringstream in{std::string(csv)};
    return ReadPlan(in);
}

std::string ProblemText(const std::string& file, const PlanProblem& p) {
    std::string text = EscapeUtf8ForDisplay(file) + ":" + std::to_string(p.line) + ": ";
    // Column 0 stands for the whole line. Otherwise the text reads like "plan.csv:4: column 2
    // (dhcp): reason".
    if (p.column > 0) {
        text += "column " + std::to_string(p.column);
        if (!p.columnName.empty()) text += " (" + EscapeUtf8ForDisplay(p.columnName) + ")";
        text += ": ";
    }
    // A cell echoed in the reason may hold anything: no byte of it may act on a terminal.
    return text + EscapeUtf8ForDisplay(p.text);
}

std::string RowIdentity(const Plan& plan, const PlanRow& row) {
    // A row whose MAC could not be parsed falls back to its serial number, which may be empty.
    if (plan.key == PlanKey::Mac && row.mac) return "MAC " + FormatMac(6, row.mac->data());
    return "serial number " + EscapeUtf8ForDisplay(row.serialNumber);
}

}  // namespace quorvane::cli
