// SPDX-License-Identifier: MIT
#include "cli/PlanAllocate.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "cli/AddressAllocation.h"
#include "cli/AddressProbe.h"
#include "cli/OptionValidators.h"
#include "cli/ScanRunner.h"
#include "core/formats/CsvReader.h"
#include "core/network/ErrorText.h"
#include "core/wire/ConfigurationCommand.h"
#include "core/wire/TextField.h"

namespace quorvane::cli {

namespace {

// After the program name, at the start of this command's error lines.
constexpr const char* PREFIX = "plan allocate: ";

// The first byte ends up most significant, so comparing keys orders MACs as comparing their bytes
// from the left would. 00:00:00:00:01:02 gives 0x0102, or 258. Boards uses the key to find
// duplicates and to sort.
std::uint64_t MacKey(const BoardRecord& record) {
    std::uint64_t key = 0;
    for (int i = 0; i < 6; ++i) key = (key << 8) | record.mac[i];
    return key;
}

std::string TextOf(const char* field, std::size_t width) {
    return Latin1ToUtf8(FieldBytes(field, width));
}

void SetText(char* field, std::size_t width, const std::string& utf8) {
    std::string latin1;
    // Text that cannot be converted is kept byte for byte instead of being dropped.
    if (!Utf8ToLatin1(utf8, latin1)) latin1 = utf8;
    // Clearing first pads a shorter text with zeros. A text of the full width or longer is cut to
    // fill the field and leaves no terminating zero, so the field must be read with its width, as
    // TextOf does.
    std::memset(field, 0, width);
    std::memcpy(field, latin1.data(), std::min(width, latin1.size()));
}

std::string CsvCell(const std::string& value) {
    // Only a comma, a quote or a line break makes quoting necessary. A cell a"b becomes "a""b",
    // with the inner quote doubled, so that a CSV reader gets the same text back.
    if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
    std::string quoted = "\"";
    for (const char c : value) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::optional<std::string> ReadText(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path + ": " + GetErrorText(errno);
        return std::nullopt;
    }
    std::ostringstream text;
    // An empty file is not an error at this point: the text returned is simply empty, and judging
    // the content is left to BoardsFromScanCsv.
    text << in.rdbuf();
    return text.str();
}

CLI::Validator RangeValidator() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            if (ParseAddressRange(value)) return {};
            return "'" + value +
                   "' is not a range of two dotted IPv4 addresses, the first not above the last "
                   "(e.g. 10.20.0.100-10.20.0.250)";
        },
        "FIRST-LAST");
}

}  // namespace

// Maps the header's names to positions and then reads the rows by name, so the columns may stand
// in any order and unknown ones do no harm. The first bad row ends the reading with nothing
// returned, since a board silently left out would also be missing from the addresses Run counts as
// taken.
std::optional<std::vector<BoardEntry>> BoardsFromScanCsv(
    const std::string& text, const std::vector<NetworkInterface>& computer, std::string& error) {
    const CsvReadResult read = ReadCsv(text);
    if (read.error) {
        error = "line " + std::to_string(read.error->line) + ": " + read.error->text;
        return std::nullopt;
    }
    if (read.records.empty()) {
        error = "no header row";
        return std::nullopt;
    }
    std::map<std::string, std::size_t> column;
    for (std::size_t i = 0; i < read.records[0].cells.size(); ++i) {
        // emplace keeps the first position when a name occurs twice in the header.
        column.emplace(read.records[0].cells[i], i);
    }
    // Only these two columns are indispensable; the others have a fallback when a row is built.
    for (const char* required : {"mac", "ip_address"}) {
        if (!column.count(required)) {
            error = std::string("no column ") + required + ": not the CSV of a scan";
            return std::nullopt;
        }
    }
    std::vector<BoardEntry> boards;
    for (std::size_t r = 1; r < read.records.size(); ++r) {
        const CsvRecord& record = read.records[r];
        // A missing column and a row too short to reach it both give an empty text, which the
        // optional fields below turn into their defaults.
        const auto cell = [&](const char* name) -> std::string {
            const auto it = column.find(name);
            return it == column.end() || it->second >= record.cells.size()
                       ? std::string()
                       : record.cells[it->second];
        };
        const auto where = "line " + std::to_string(record.line) + ": ";
        BoardEntry board;
        const auto mac = ParseMac(cell("mac"));
        const auto address = ParseIpv4(cell("ip_address"));
        if (!mac || !address) {
            // The MAC is judged first, so a row with both cells wrong is reported for its MAC.
            error = where + (mac ? NotAnIpv4Text(cell("ip_address"), ADDRESS_EXAMPLE)
                                 : "'" + cell("mac") + "' is not a MAC address");
            return std::nullopt;
        }
        std::copy(mac->begin(), mac->end(), board.record.mac);
        board.record.ipAddress = *address;
        // An empty or unreadable mask or gateway becomes 0 and does not refuse the row.
        board.record.subnetMask = ParseIpv4(cell("subnet_mask")).value_or(0);
        board.record.gateway = ParseIpv4(cell("gateway")).value_or(0);
        board.record.dhcp = cell("dhcp") == "true" ? 1 : 0;
        const std::string type = cell("device_type");
        // A CSV without the type is taken to list boards of ENET_DEVICE_TYPE. A cell with no
        // leading number gives 0 from strtoul.
        board.record.deviceType =
            type.empty() ? ENET_DEVICE_TYPE
                         : static_cast<std::uint32_t>(std::strtoul(type.c_str(), nullptr, 10));
        SetText(board.record.serialNumber, ENET_SERIAL_LEN, cell("serial_number"));
        SetText(board.record.deviceName, ENET_NAME_LEN, cell("device_name"));
        // "eth0;eth1" gives two names. A name this computer does not have is passed over, so the
        // name and index lists stay equally long and entry i of one belongs to entry i of the
        // other. Both stay empty when the scan was made on a computer with other interfaces.
        std::stringstream names(cell("interfaces"));
        for (std::string name; std::getline(names, name, ';');) {
            const auto named = InterfacesNamed(computer, name);
            if (named.empty()) continue;
            board.interfaces.push_back(name);
            board.interfaceIndexes.push_back(named.front().index);
        }
        boards.push_back(std::move(board));
    }
    return boards;
}

PlanAllocate::PlanAllocate(CLI::App& plan)
    : CliCommand(plan.add_subcommand(
          "allocate", "Write a plan giving each board found the next free address of a range")) {
    m_command->add_option("--range", m_range, "The addresses to give, both ends included")
        ->required()
        ->type_name("FIRST-LAST")
        ->check(RangeValidator());
    m_command
        ->add_option("--from", m_from, "Take the boards from the CSV of a scan instead of scanning")
        ->type_name("SCAN.csv");
    m_command
        ->add_option("--only-address", m_onlyAddress,
                     "Only the boards at this address (a factory default)")
        ->type_name("ADDR")
        ->check(Ipv4Validator());
    // Without the option m_order keeps its initial "mac". The comparison in Boards tests for
    // "serial" and "name" only, so a further choice added here would sort by MAC until it is
    // handled there.
    m_command
        ->add_option("--order", m_order,
                     "The order the boards get the range's addresses in: mac (default), "
                     "serial or name")
        ->type_name("mac|serial|name")
        ->check(CLI::IsMember({"mac", "serial", "name"}));
    m_command->add_option("--mask", m_mask, "Give every board this subnet mask (default: kept)")
        ->type_name("MASK")
        ->check(Ipv4Validator());
    m_command->add_option("--gateway", m_gateway, "Give every board this gateway (default: kept)")
        ->type_name("ADDR")
        ->check(Ipv4Validator());
    m_command->add_option("--output", m_output, "Write the plan here instead of to stdout")
        ->type_name("FILE.csv");
    m_target.AddTo(*m_command);
    m_probe.AddTo(*m_command);
}

// Fills all with the boards before any filter, because even a board that gets no new address
// occupies its present one. targets is set only when a scan is made; with --from it stays empty.
// status has a meaning only when nothing is returned.
std::optional<std::vector<BoardEntry>> PlanAllocate::Boards(
    CliEnvironment& env, int& status, std::vector<BoardEntry>& all,
    std::vector<ScanTarget>& targets) const {
    std::vector<NetworkInterface> computer;
    // When the interfaces cannot be listed the list stays empty and the command goes on.
    if (env.listInterfaces) computer = env.listInterfaces().value_or(computer);
    // The status for the failures below; only the case of no board left replaces it.
    status = EXIT_USAGE;
    if (m_from) {
        std::string error;
        const auto text = ReadText(*m_from, error);
        const auto boards = text ? BoardsFromScanCsv(*text, computer, error) : std::nullopt;
        if (!boards) {
            // ReadText already names the path in its error, so the path is put in front only when
            // the file was read and its content was refused.
            ProgramError(env) << PREFIX << (text ? *m_from + ": " : "") << error
                              << "; nothing written" << std::endl;
            return std::nullopt;
        }
        all = *boards;
    } else {
        const auto options = m_target.ToScanOptions(env);
        if (!options) return std::nullopt;
        const ScanOutcome scanned = RunScan(env, *options, m_target.verbose);
        if (scanned.result.status != 0) return std::nullopt;
        all = scanned.table.Entries();
        targets = options->targets;
    }
    std::vector<BoardEntry> chosen;
    std::map<std::uint64_t, std::size_t> seen;
    std::size_t otherType = 0;
    for (const BoardEntry& b : all) {
        // This filter comes before the type count and the duplicate check, so a board at another
        // address is neither counted as left out nor able to stop the command with a MAC that
        // occurs twice.
        if (m_onlyAddress && b.record.ipAddress != *ParseIpv4(*m_onlyAddress)) continue;
        if (!IsConfigurable(b.record.deviceType)) {
            ++otherType;
            continue;
        }
        if (!seen.emplace(MacKey(b.record), chosen.size()).second) {
            // Two boards answer with one MAC: no plan row can tell them apart.
            ProgramError(env) << PREFIX << AmbiguousMacText(2, b.Mac())
                              << ": which one is meant cannot be told; nothing written"
                              << std::endl;
            return std::nullopt;
        }
        chosen.push_back(b);
    }
    if (otherType > 0) {
        ProgramError(env) << PREFIX << otherType << (otherType == 1 ? " board" : " boards")
                          << " of another type than " << ENET_DEVICE_TYPE << " left out"
                          << std::endl;
    }
    if (chosen.empty()) {
        ProgramError(env) << PREFIX << "no board to give an address to"
                          << (m_onlyAddress ? " at " + *m_onlyAddress : std::string())
                          << "; nothing written" << std::endl;
        status = EXIT_NOT_FOUND;
        return std::nullopt;
    }
    // Serial numbers and names compare as text, so "10" comes before "9". Equal texts fall back to
    // the MAC, which is unique among the chosen boards after the check above. The order is
    // therefore the same from run to run, although std::sort does not keep equal elements in
    // place.
    const auto by = [this](const BoardEntry& a, const BoardEntry& b) {
        if (m_order == "serial") {
            const std::string x = TextOf(a.record.serialNumber, ENET_SERIAL_LEN);
            const std::string y = TextOf(b.record.serialNumber, ENET_SERIAL_LEN);
            if (x != y) return x < y;
        } else if (m_order == "name") {
            const std::string x = TextOf(a.record.deviceName, ENET_NAME_LEN);
            const std::string y = TextOf(b.record.deviceName, ENET_NAME_LEN);
            if (x != y) return x < y;
        }
        return MacKey(a.record) < MacKey(b.record);
    };
    std::sort(chosen.begin(), chosen.end(), by);
    return chosen;
}

// Boards chooses and sorts the boards, AllocateAddresses picks their addresses, and the plan is
// then built as one string before it is written. A stop or a shortage on the way therefore leaves
// no partial plan, and an existing output file is not touched.
int PlanAllocate::Run(CliEnvironment& env) {
    // Dereferenced untested because RangeValidator let the text through.
    const AddressRange range = *ParseAddressRange(m_range);
    int status = EXIT_USAGE;
    std::vector<BoardEntry> all;
    std::vector<ScanTarget> targets;
    const auto boards = Boards(env, status, all, targets);
    if (!boards) return status;
    std::vector<NetworkInterface> computer;
    if (env.listInterfaces) computer = env.listInterfaces().value_or(computer);

    // Maps an address to the reason it cannot be given. emplace keeps the first reason, so a board
    // is named before this computer when both have the address. The chosen boards are in it too,
    // with the addresses they hold now.
    std::map<Ipv4Address, std::string> taken;
    for (const BoardEntry& b : all) {
        taken.emplace(b.record.ipAddress, "held by the board " + FormatMac(6, b.record.mac));
    }
    for (const NetworkInterface& own : computer) {
        taken.emplace(own.address, "this computer's (" + own.name + ")");
    }
    // The subnets of the links the boards are on.
    std::vector<unsigned> links;
    for (const BoardEntry& b : *boards) {
        for (const unsigned i : ProbeInterfaces(b, targets, computer)) {
            // Several boards usually share a link, so an index is added only once.
            if (std::find(links.begin(), links.end(), i) == links.end()) links.push_back(i);
        }
    }
    std::vector<NetworkInterface> subnets;
    for (const NetworkInterface& own : computer) {
        if (std::find(links.begin(), links.end(), own.index) != links.end()) subnets.push_back(own);
    }
    // One mask per board, in the order of boards: the one from --mask, or else the board's present
    // one, which is 0 if the CSV gave none.
    std::vector<Ipv4Address> masks;
    for (const BoardEntry& b : *boards) {
        masks.push_back(m_mask ? *ParseIpv4(*m_mask) : b.record.subnetMask);
    }
    // Shared by the calls of probe. Once ProbeAddresses reports that it did not probe, later calls
    // answer at once that no address is held.
    bool probing = true;
    const HeldProbe probe = [&](const std::vector<Ipv4Address>& addresses)
        -> std::optional<std::map<Ipv4Address, std::string>> {
        std::map<Ipv4Address, std::string> held;
        if (!probing) return held;
        std::vector<AddressToGive> asked;
        for (const Ipv4Address a : addresses) asked.push_back({a, links, {}});
        const ProbeVerdict verdict = ProbeAddresses(env, m_probe, asked, "nothing written");
        // Returning nothing asks for a stop, while an empty map says that no holder was found; the
        // two must not be mixed up.
        if (verdict.stop) return std::nullopt;
        probing = verdict.probed;
        for (std::size_t i = 0; i < asked.size(); ++i) {
            // holders runs parallel to asked, with a value only where a host answered.
            if (verdict.holders[i]) {
                held.emplace(asked[i].address, "held by a host with MAC " +
                                                   FormatMac(6, verdict.holders[i]->data()) +
                                                   " (it answers ARP for it)");
            }
        }
        return held;
    };
    const Allocation allocation = AllocateAddresses(range, masks, taken, subnets, probe);
    if (allocation.stopped) return EXIT_USAGE;
    // The skipped addresses are listed before the shortage is judged, so that a user whose range
    // is too small sees where its addresses went.
    for (const auto& [address, why] : allocation.skipped) {
        ProgramError(env) << PREFIX << AddressToText(address) << " skipped: " << why << '\n';
    }
    if (!allocation.enough) {
        ProgramError(env) << PREFIX << "the range " << m_range << " has " << allocation.given.size()
                          << " free " << (allocation.given.size() == 1 ? "address" : "addresses")
                          << " for " << boards->size()
                          << (boards->size() == 1 ? " board" : " boards") << "; nothing written"
                          << std::endl;
        return EXIT_USAGE;
    }
    env.err << std::flush;

    // One board with DHCP on adds the column for the whole plan, since a CSV has the same columns
    // in its rows. Boards with DHCP off then get "off" as well, which they already have.
    const bool anyDhcp = std::any_of(boards->begin(), boards->end(),
                                     [](const BoardEntry& b) { return b.record.dhcp != 0; });
    std::string plan = "mac,serial_number,ip_address";
    // The optional columns must be added in the same order here and in the row loop, or the cells
    // would land under the wrong headings.
    if (m_mask) plan += ",subnet_mask";
    if (m_gateway) plan += ",gateway";
    // A board keeps a static address only with DHCP off.
    if (anyDhcp) plan += ",dhcp";
    plan += "\r\n";
    for (std::size_t i = 0; i < boards->size(); ++i) {
        const BoardRecord& r = (*boards)[i].record;
        // Only the serial number can hold a comma or a quote; the MAC and the addresses are
        // written in forms that need no quoting.
        plan += FormatMac(6, r.mac) + "," + CsvCell(TextOf(r.serialNumber, ENET_SERIAL_LEN)) + "," +
                AddressToText(allocation.given[i]);
        if (m_mask) plan += "," + *m_mask;
        if (m_gateway) plan += "," + *m_gateway;
        if (anyDhcp) plan += ",off";
        plan += "\r\n";
    }
    if (!m_output) {
        env.out << plan << std::flush;
        return EXIT_FOUND;
    }
    // Binary mode leaves the line ends as built, and trunc replaces a file that exists.
    std::ofstream out(*m_output, std::ios::binary | std::ios::trunc);
    out << plan;
    // Closing flushes the buffer, so an error such as a full disk may show only now; the stream is
    // tested after it for that reason.
    out.close();
    if (!out) {
        ProgramError(env) << PREFIX << "cannot write " << *m_output << ": " << GetErrorText(errno)
                          << std::endl;
        return EXIT_USAGE;
    }
    ProgramError(env) << PREFIX << boards->size() << (boards->size() == 1 ? " board" : " boards")
                      << " given an address of " << m_range << " in " << *m_output << std::endl;
    return EXIT_FOUND;
}

}  // namespace quorvane::cli
