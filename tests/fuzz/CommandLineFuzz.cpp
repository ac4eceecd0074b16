// SPDX-License-Identifier: MIT
// Command lines of quorvane-cli and quorvane-sim, built from the fuzzer's bytes. The CLI runs on
// a fake computer of two networks (and an interface that is down), with the board asked for on
// one and a bystander on the other; whatever is typed, a refused line sends nothing, every
// number and address is read as plain decimal text says, requests leave only through the
// interfaces asked for, and a configuration command goes out at most once to each place the
// scan went, for the board asked, through the interface it was heard on, carrying exactly the
// settings given and the board's own for the rest.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CommandCheck.h"
#include "FuzzCheck.h"
#include "cli/CliApp.h"
#include "core/network/NetworkInterface.h"
#include "core/wire/BoardRecord.h"
#include "core/wire/ConfigurationCommand.h"
#include "core/wire/Ipv4.h"
#include "core/wire/TextField.h"
#include "sim/BoardGenerator.h"
#include "sim/SimArguments.h"
#include "support/FakeClock.h"
#include "support/FakeTransport.h"

namespace {

using namespace quorvane;
using fuzz::Require;

struct OptionKind {
    const char* name;
    bool takesValue;
};

// Index 0 puts the word on the line as it is.
constexpr OptionKind CLI_OPTIONS[] = {
    {"", false},
    {"--broadcast", true},
    {"--timeout", true},
    {"--format", true},
    {"-v", false},
    {"--ip", true},
    {"--mask", true},
    {"--gateway", true},
    {"--dhcp", true},
    {"--name", true},
    {"--port", true},
    {"--baud", true},
    {"--no-verify", false},
    {"--help", false},
    {"--interface", true},
    {"--retries", true},
    {"--expect", true},
    {"--quiet", true},
};
constexpr OptionKind SIM_OPTIONS[] = {
    {"", false},
    {"--bind", true},
    {"--port", true},
    {"--count", true},
    {"--unknown-every", true},
    {"--reply", true},
    {"--apply-delay-ms", true},
    {"--drop", true},
    {"--duplicate", true},
    {"--delay-ms", true},
    {"--seed", true},
    {"--malformed", false},
    {"--ignore-config", false},
    {"--ignore-config-for", true},
    {"--any-address-ok", false},
};

// The command line, and the value of each option given exactly once (a raw word may be
// anything, so a line with one is held only to what holds for every line).
struct Line {
    std::vector<std::string> args;
    std::map<std::string, std::vector<std::string>> values;
    std::map<std::string, int> given;
    bool raw = false;

    const std::string* Once(const std::string& option) const {
        const auto v = values.find(option);
        if (raw || given.count(option) == 0 || given.at(option) != 1 || v == values.end())
            return nullptr;
        return &v->second.front();
    }
    bool Given(const std::string& option) const { return given.count(option) != 0; }
};

template <std::size_t N>
Line BuildLine(const std::vector<std::string>& words, const OptionKind (&table)[N]) {
    Line line;
    for (const std::string& word : words) {
        const unsigned char selector = word.empty() ? 0 : static_cast<unsigned char>(word[0]);
        const OptionKind& kind = table[(selector & 0x7F) % N];
        const std::string value = word.empty() ? "" : word.substr(1);
        if (kind.name[0] == '\0') {
            line.args.push_back(value);
            line.raw = true;
            continue;
        }
        ++line.given[kind.name];
        if (!kind.takesValue) {
            line.args.push_back(kind.name);
        } else if (selector & 0x80) {
            line.args.push_back(std::string(kind.name) + "=" + value);
            line.values[kind.name].push_back(value);
        } else {
            line.args.push_back(kind.name);
            line.args.push_back(value);
            line.values[kind.name].push_back(value);
        }
    }
    return line;
}

// Digits, at most one dot among them, at least one digit.
bool IsDecimal(const std::string& text) {
    return text.find_first_not_of("0123456789.") == std::string::npos &&
           std::count(text.begin(), text.end(), '.') <= 1 &&
           text.find_first_of("0123456789") != std::string::npos;
}
// The value of plain decimal digits, leading zeros meaning nothing; nothing for any other text
// or a value past 64 bits.
std::optional<unsigned long long> DecimalValue(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const std::string digits = text.substr(std::min(text.find_first_not_of('0'), text.size() - 1));
    if (digits.size() > 20 || (digits.size() == 20 && digits > "18446744073709551615"))
        return std::nullopt;
    unsigned long long value = 0;
    for (const char c : digits) value = value * 10 + static_cast<unsigned>(c - '0');
    return value;
}

constexpr unsigned LAN0 = 2, LAN1 = 3, ETH9 = 4;

NetworkInterface Interface(const char* name, unsigned index, Ipv4Address address, bool up) {
    NetworkInterface i;
    i.name = name;
    i.index = index;
    i.address = address;
    i.prefixLength = 24;
    i.broadcast = address | 0xFFu;
    i.up = up;
    i.canBroadcast = true;
    return i;
}

constexpr MacAddress ASKED = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
constexpr MacAddress BYSTANDER = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4F};

BoardRecord Board(const MacAddress& mac, std::uint32_t type, const char* name) {
    BoardRecord r = MakeCommandPacket(ENET_OP_REPLY);
    std::memcpy(r.mac, mac.data(), 6);
    std::memcpy(r.serialNumber, "FZ00000001", 10);
    std::memcpy(r.deviceName, name, std::strlen(name));
    std::memcpy(r.firmwareVersion, "1.42", 4);
    r.ipAddress = 0xC0A80132;
    r.subnetMask = 0xFFFFFF00;
    r.gateway = 0xC0A80101;
    r.deviceType = type;
    r.tcpPort = 10001;
    r.baudCode = 3;
    return r;  // received form
}

bool IsConfiguration(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() == ENET_PACKET_SIZE && bytes[6] == ENET_OP_CONFIGURE;
}

// The board as it is after a command: what a board keeps of it.
void ApplyTo(BoardRecord& board, const std::vector<std::uint8_t>& bytes) {
    BoardRecord c =
        FromBytes(std::span<const std::uint8_t, ENET_PACKET_SIZE>(bytes.data(), bytes.size()));
    ToReceivedForm(c);
    board.ipAddress = c.ipAddress;
    board.subnetMask = c.subnetMask;
    board.gateway = c.gateway;
    board.dhcp = c.dhcp;
    std::memcpy(board.deviceName, c.deviceName, ENET_NAME_LEN);
    board.tcpPort = c.tcpPort;
    board.baudCode = c.baudCode;
}

void CheckCli(std::uint8_t mode, const std::vector<std::string>& words) {
    const char* const commands[] = {"scan", "info", "configure"};
    const std::string command = commands[((mode >> 5) & 3) % 3];
    Line line = BuildLine(words, CLI_OPTIONS);
    line.args.insert(line.args.begin(), command);
    if (command != "scan") {
        std::string mac = FormatMac(6, ASKED.data());
        if (mode & 0x10) std::replace(mac.begin(), mac.end(), '-', ':');
        line.args.insert(line.args.begin() + 1, mac);
    }
    line.args.insert(line.args.begin(), "quorvane-cli");

    // The computer: lan0 with a bystander board, lan1 with the board asked for, and eth9, down.
    const std::vector<NetworkInterface> interfaces = {
        Interface("lan0", LAN0, 0xC0000201u, true),
        Interface("lan1", LAN1, 0xC6336401u, true),
        Interface("eth9", ETH9, 0x0A090901u, false),
    };
    // Where the requests may leave: the interfaces asked for, or every one that is up. The
    // board asked for answers only when its network is among them.
    std::set<unsigned> allowed = {LAN0, LAN1};
    if (line.values.count("--interface")) {
        allowed.clear();
        for (const std::string& name : line.values.at("--interface")) {
            if (name == "lan0") allowed.insert(LAN0);
            if (name == "lan1") allowed.insert(LAN1);
        }
    }
    const bool boardAnswers = line.raw || allowed.count(LAN1) != 0;

    testing::FakeClock clock;
    BoardRecord board = Board(ASKED, (mode & 0x08) ? 202 : ENET_DEVICE_TYPE, "Press 3");
    // A baud code outside the table: a command that leaves the rate alone sends it back.
    if (mode & 0x04) board.baudCode = 12;
    const BoardRecord bystander = Board(BYSTANDER, ENET_DEVICE_TYPE, "Bystander");
    std::vector<std::shared_ptr<testing::FakeTransport>> made;
    std::ostringstream out, err;
    cli::CliEnvironment env{
        out, err, false,
        [&] {
            for (const auto& t : made) {
                for (const auto& bytes : t->sent) {
                    if (IsConfiguration(bytes)) ApplyTo(board, bytes);
                }
            }
            auto t = std::make_shared<testing::FakeTransport>(clock);
            BoardRecord a = board, b = bystander;
            ToWireForm(a);
            ToWireForm(b);
            t->AddReply(Duration{10}, b, {0xC0000208u, ENET_UDP_PORT}, LAN0);
            if (boardAnswers) {
                t->AddReply(Duration{20}, a, {0xC6336407u, ENET_UDP_PORT}, LAN1);
            }
            made.push_back(t);
            return t;
        },
        clock};
    env.listInterfaces = [&interfaces] { return interfaces; };
    const BoardRecord original = board;
    std::vector<const char*> argv;
    for (const auto& a : line.args) argv.push_back(a.c_str());
    const int status = cli::RunCli(static_cast<int>(argv.size()), argv.data(), env);

    Require(status >= 0 && status <= 5, "the exit status is one of the documented ones");
    Ipv4Endpoint target{IPV4_LIMITED_BROADCAST, ENET_UDP_PORT};
    if (const std::string* b = line.Once("--broadcast")) target.address = ParseIpv4(*b).value_or(0);
    const bool targetKnown = !line.raw && (!line.Given("--broadcast") || line.Once("--broadcast"));
    std::vector<const std::vector<std::uint8_t>*> commandsSent;
    // Where the requests went and where the commands went: through which interface, to which
    // address.
    using Place = std::pair<unsigned, Ipv4Endpoint>;
    std::vector<Place> requestPlaces, commandPlaces;
    std::size_t datagrams = 0;
    for (const auto& t : made) {
        for (std::size_t i = 0; i < t->sent.size(); ++i) {
            ++datagrams;
            const auto& bytes = t->sent[i];
            const PacketBytes request = ToBytes(MakeDiscoveryRequest());
            Require(IsConfiguration(bytes) ||
                        std::equal(bytes.begin(), bytes.end(), request.begin(), request.end()),
                    "a datagram sent is the request or a command");
            const Place place{t->sentVia[i], t->sentTo[i]};
            if (IsConfiguration(bytes)) {
                commandsSent.push_back(&bytes);
                commandPlaces.push_back(place);
            } else {
                requestPlaces.push_back(place);
            }
            if (targetKnown)
                Require(t->sentTo[i] == target, "every datagram goes where --broadcast says");
            // Through named interfaces, or through each one up when no address is given.
            if (!line.raw && (!line.Given("--broadcast") || line.Given("--interface"))) {
                Require(allowed.count(t->sentVia[i]) != 0,
                        "a request leaves only through an interface asked for and up");
                if (IsConfiguration(bytes)) {
                    Require(t->sentVia[i] == LAN1, "a command leaves where the board was heard");
                }
            }
        }
    }
    if (status == cli::EXIT_USAGE) Require(datagrams == 0, "a refused line sends nothing");
    // A command goes once to each place the scan asked through (every --broadcast address),
    // and nowhere else.
    for (std::size_t i = 0; i < commandPlaces.size(); ++i) {
        Require(std::count(commandPlaces.begin(), commandPlaces.end(), commandPlaces[i]) == 1,
                "at most one command to each place");
        Require(std::find(requestPlaces.begin(), requestPlaces.end(), commandPlaces[i]) !=
                    requestPlaces.end(),
                "a command goes only where a request went");
        Require(*commandsSent[i] == *commandsSent.front(), "every command sent is the same");
    }
    if (!commandsSent.empty()) {
        Require(command == "configure", "only configure sends a command");
        Require(original.deviceType == ENET_DEVICE_TYPE, "no command to a board of another type");
    }
    // A line that sent nothing (help, in whatever spelling) checked no value.
    if (status == cli::EXIT_USAGE || line.raw || datagrams == 0) return;

    for (const auto& [option, name] : line.values) {
        if (option != "--interface") continue;
        for (const std::string& n : name) {
            Require(n == "lan0" || n == "lan1", "only an interface that is up is accepted", n);
        }
    }
    for (const char* option : {"--retries", "--expect"}) {
        if (const std::string* v = line.Once(option)) {
            Require(DecimalValue(*v).has_value(), "an accepted count is a decimal number", *v);
        }
    }
    if (const std::string* v = line.Once("--expect"); v && command != "scan") {
        Require(DecimalValue(*v) == 1ULL, "a command about one board expects that board alone", *v);
    }
    if (const std::string* q = line.Once("--quiet")) {
        Require(IsDecimal(*q), "an accepted quiet time is a decimal number", *q);
    }
    // A scan that may stop early neither listens the whole time-out nor sends every retry.
    const bool wholeWindow = command == "scan" && !line.Given("--expect") && !line.Given("--quiet");
    if (wholeWindow && (!line.Given("--retries") || line.Once("--retries"))) {
        const unsigned long long retries =
            line.Once("--retries") ? *DecimalValue(*line.Once("--retries")) : 0;
        // Each address given once however often it is typed, through each interface named (or
        // left to the system's routes when none is).
        std::set<Ipv4Address> addresses;
        if (line.values.count("--broadcast")) {
            for (const std::string& v : line.values.at("--broadcast"))
                addresses.insert(ParseIpv4(v).value_or(0));
        }
        const std::size_t routes =
            addresses.empty() || line.Given("--interface") ? allowed.size() : 1;
        const std::size_t places = std::max<std::size_t>(addresses.size(), 1) * routes;
        Require(datagrams == (1 + retries) * places,
                "a scan sends its request and every retry to each place once");
    }
    if (const std::string* t = line.Once("--timeout")) {
        Require(IsDecimal(*t), "an accepted time-out is a decimal number", *t);
        if (wholeWindow) {
            const long long ms = std::max(1LL, std::llround(std::stod(*t) * 1000.0));
            Require(clock.Elapsed() == Duration{ms}, "a scan listens as long as --timeout says",
                    *t);
        }
    }
    for (const char* option : {"--broadcast", "--ip", "--mask", "--gateway"}) {
        if (const std::string* v = line.Once(option)) {
            const auto parsed = ParseIpv4(*v);
            Require(parsed && AddressToText(*parsed) == *v, "an accepted address is canonical", *v);
        }
    }
    if (commandsSent.empty()) return;

    ConfigSettings expected = SettingsOf(original);
    if (const std::string* v = line.Once("--ip")) expected.ipAddress = *ParseIpv4(*v);
    if (const std::string* v = line.Once("--mask")) expected.subnetMask = *ParseIpv4(*v);
    if (const std::string* v = line.Once("--gateway")) expected.gateway = *ParseIpv4(*v);
    if (const std::string* v = line.Once("--dhcp")) expected.dhcp = *v == "on" || *v == "true";
    if (const std::string* v = line.Once("--name")) {
        Require(Utf8ToLatin1(*v, expected.deviceName) && !CheckDeviceName(expected.deviceName),
                "an accepted name is printable ISO-8859-1 of 26 at most", *v);
    }
    if (const std::string* v = line.Once("--port")) {
        const auto port = DecimalValue(*v);
        Require(port && *port <= 65535, "an accepted port is a decimal number 0-65535", *v);
        expected.tcpPort = static_cast<std::uint16_t>(*port);
    }
    if (const std::string* v = line.Once("--baud")) {
        Require(ParseBaud(*v).has_value(), "an accepted baud rate is one of the eight", *v);
        expected.baud = *v;
        expected.keptBaudCode.reset();
    }
    for (const char* option :
         {"--ip", "--mask", "--gateway", "--dhcp", "--name", "--port", "--baud"}) {
        if (line.Given(option) && !line.Once(option))
            return;  // given twice: which one counts is CLI11's
    }
    fuzz::CheckConfigurationBytes(*commandsSent.front(), ASKED, expected);
    if (!line.Given("--baud")) {
        const auto& bytes = *commandsSent.front();
        const std::size_t at = offsetof(BoardRecord, baudCode);
        Require((bytes[at] << 8 | bytes[at + 1]) == original.baudCode,
                "a command that leaves the rate alone carries the board's own baud code");
    }
}

void CheckSim(std::uint8_t mode, const std::vector<std::string>& words) {
    const Line line = BuildLine(words, SIM_OPTIONS);
    const sim::SimEnvironment environment{(mode & 0x02) != 0, 7};
    const sim::SimArgumentsResult result = sim::ParseSimArguments(line.args, environment);
    Require(result.config.has_value() || !result.message.empty(), "a refusal says why");
    if (!result.config) {
        Require(result.exitCode == 0 || result.exitCode == 2, "a refusal exits 2");
        return;
    }
    const sim::SimConfig& config = *result.config;
    // Never a simulator that answers a real network by accident.
    const bool loopback = (config.bindAddress >> 24) == 127;
    Require(loopback || environment.inLab || line.Given("--any-address-ok"),
            "a non-loopback address only in the lab or when asked");
    if (line.raw) return;
    if (const std::string* v = line.Once("--bind")) {
        Require(AddressToText(config.bindAddress) == *v, "the address bound is the one given", *v);
    }
    const std::pair<const char*, unsigned long long> numbers[] = {
        {"--port", config.port},
        {"--count", config.count},
        {"--unknown-every", config.unknownEvery},
        {"--apply-delay-ms", static_cast<unsigned long long>(config.applyDelay.count())},
        {"--seed", config.seed},
    };
    for (const auto& [option, value] : numbers) {
        if (const std::string* v = line.Once(option)) {
            Require(DecimalValue(*v) == value, "an accepted number is the decimal value given", *v);
        }
    }
    Require(config.count <= sim::SIM_MAX_BOARDS, "the board count is bounded");
    const auto& m = config.misbehaviour;
    Require(m.dropProbability >= 0 && m.dropProbability <= 1 && m.duplicateProbability >= 0 &&
                m.duplicateProbability <= 1 && m.delayMin <= m.delayMax,
            "the faults asked for are within their ranges");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::vector<std::string> words = fuzz::SplitAtNul(data + 1, size - 1, 16);
    if (data[0] & 1) {
        CheckSim(data[0], words);
    } else {
        CheckCli(data[0], words);
    }
    return 0;
}
