// SPDX-License-Identifier: MIT
#include "contrib/ExternalTools.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "e2e/E2eSupport.h"

namespace quorvane::contrib {

namespace {

// These helpers let tests drive outside programs: they find a program, run it to its end with its
// output collected, and build captures byte by byte for tshark to decode. Datagrams pass through
// WritePcap, which wraps each in IPv4 and UDP headers, into a file that Tshark::Dissect turns into
// maps from field name to text. The Tshark constructor settles whether the dissector can be used
// and which options load it, and Dissect relies on both, so callers check Unavailable() first. A
// missing program shows as an empty path, while a failed write or a failed tshark run throws.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// High byte first, as network headers need on any host: 0x1234 is appended as 12 34.
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v >> 16));
    Put16(out, static_cast<std::uint16_t>(v));
}

// pcap's own headers are in the writer's byte order; its magic number tells the reader which.
template <typename T>
void PutNative(std::ofstream& out, T v) {
    // The width written is that of T, so callers name the type: a bare literal 2 would be written
    // as a four-byte int and shift every later header field.
    out.write(reinterpret_cast<const char*>(&v), sizeof v);
}

std::vector<std::uint8_t> Ipv4Frame(const UdpDatagram& d) {
    std::vector<std::uint8_t> frame;
    // The 8 is the UDP header. Both length fields have 16 bits, so a payload may have at most
    // 65507 bytes: 20 + 8 + 65507 = 65535.
    const auto udpLength = static_cast<std::uint16_t>(8 + d.payload.size());
    frame.insert(frame.end(), {0x45, 0x00});
    Put16(frame, static_cast<std::uint16_t>(20 + udpLength));
    // Identification 1, no fragmentation, time to live 64, protocol 17 for UDP. The checksum bytes
    // stay zero here because the sum below runs over them too.
    frame.insert(frame.end(), {0x00, 0x01, 0x00, 0x00, 64, 17, 0x00, 0x00});
    Put32(frame, d.source);
    Put32(frame, d.destination);
    std::uint32_t sum = 0;
    // Adds the header as ten 16-bit words, before the UDP header is appended. With the default
    // addresses and no payload the sum is 0x20931; folding the carry gives 0x0933, and its
    // complement 0xF6CC is the checksum.
    for (std::size_t i = 0; i < 20; i += 2) sum += (frame[i] << 8) | frame[i + 1];
    while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
    const auto checksum = static_cast<std::uint16_t>(~sum);
    frame[10] = static_cast<std::uint8_t>(checksum >> 8);
    frame[11] = static_cast<std::uint8_t>(checksum);
    Put16(frame, d.sourcePort);
    Put16(frame, d.destinationPort);
    Put16(frame, udpLength);
    Put16(frame, 0);  // no UDP checksum
    frame.insert(frame.end(), d.payload.begin(), d.payload.end());
    return frame;
}

}  // namespace

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = std::string(path ? path : "") + ":/usr/sbin:/sbin";
    std::istringstream list(folders);
    std::string folder;
    while (std::getline(list, folder, ':')) {
        // An unset PATH also leaves an empty first entry, since the list then starts with a colon.
        // Without this skip the candidate would be "/" plus the name, in the root folder.
        if (folder.empty()) continue;
        const std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

ProgramRun RunProgram(const std::vector<std::string>& argv,
                      const e2e::ChildProcess::Options& options) {
    e2e::ChildProcess child(argv, options);
    ProgramRun run;
    // When Wait yields no exit status, -1 stands in, so a caller's test for zero counts it as a
    // failure. The output is read only after the wait.
    run.status = child.Wait(e2e::PROGRAM_LIMIT).value_or(-1);
    run.out = child.Stdout();
    run.err = child.Stderr();
    return run;
}

TempDirectory::TempDirectory() {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array, and
    // m_path is taken from it only afterwards.
    char pattern[] = "/tmp/quorvane-contrib-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDirectory::~TempDirectory() {
    // The overload with an error code reports failure without throwing a filesystem error, which
    // would end the process if it left a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void WritePcap(const std::filesystem::path& file, const std::vector<UdpDatagram>& datagrams) {
    std::ofstream out(file, std::ios::binary);
    PutNative<std::uint32_t>(out, 0xA1B2C3D4);
    PutNative<std::uint16_t>(out, 2);
    PutNative<std::uint16_t>(out, 4);
    PutNative<std::int32_t>(out, 0);
    PutNative<std::uint32_t>(out, 0);
    PutNative<std::uint32_t>(out, 65535);
    PutNative<std::uint32_t>(out, 101);  // LINKTYPE_RAW: frames start with the IP header
    std::uint32_t second = 0;
    for (const UdpDatagram& d : datagrams) {
        const std::vector<std::uint8_t> frame = Ipv4Frame(d);
        // Only the payload is cut, never the 28 header bytes: with 100 payload bytes and
        // payloadCaptured 40, the frame has 128 bytes and 68 are written. Taking the minimum first
        // keeps the SIZE_MAX default from overflowing the addition.
        const std::size_t captured =
            frame.size() - d.payload.size() + std::min(d.payload.size(), d.payloadCaptured);
        // Timestamps are made up as 1, 2, 3 seconds, so captures of the same datagrams are
        // identical. The captured length precedes the full length, and a reader sees truncation by
        // comparing them.
        PutNative<std::uint32_t>(out, ++second);
        PutNative<std::uint32_t>(out, 0);
        PutNative<std::uint32_t>(out, static_cast<std::uint32_t>(captured));
        PutNative<std::uint32_t>(out, static_cast<std::uint32_t>(frame.size()));
        out.write(reinterpret_cast<const char*>(frame.data()),
                  static_cast<std::streamsize>(captured));
    }
    // A stream that has failed stays failed, so this one check also covers a file that could not
    // be opened.
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string DissectorPath() { return QUORVANE_DISSECTOR_PATH; }

Tshark::Tshark() : m_tshark(FindProgram("tshark")) {
    if (m_tshark.empty()) {
        m_unavailable = "tshark is not installed (Debian package tshark)";
        return;
    }
    // Lua plugins load before -X scripts, and a second protocol of the same name fails: where a
    // zaqenet.lua is installed, it is the one that runs, and it must be this tree's.
    const ProgramRun plugins = RunProgram({m_tshark, "-G", "plugins"}, PrivateHome());
    for (const std::string& line : e2e::Lines(plugins.out)) {
        // The path is the last tab-separated column. On a line without a tab, npos + 1 wraps to 0
        // and the whole line is taken.
        const std::filesystem::path file = line.substr(line.rfind('\t') + 1);
        if (file.filename() != "zaqenet.lua") continue;
        if (ReadFile(file) != ReadFile(DissectorPath())) {
            m_unavailable = "Wireshark loads another zaqenet.lua, " + file.string() +
                            ", which keeps this tree's from loading";
        }
        // m_load stays empty on this path: an identical installed copy loads by itself, and naming
        // the script as well would register the protocol twice.
        return;
    }
    m_load = {"-X", "lua_script:" + DissectorPath()};
}

e2e::ChildProcess::Options Tshark::PrivateHome() const {
    e2e::ChildProcess::Options options;
    options.environment["HOME"] = m_home.Path().string();
    // Wireshark prefers XDG_CONFIG_HOME to HOME, so a value inherited from the user's session
    // would lead it past the private folder.
    options.environment["XDG_CONFIG_HOME"] = std::nullopt;
    return options;
}

std::vector<Frame> Tshark::Dissect(const std::filesystem::path& capture,
                                   const std::vector<std::string>& fields) const {
    std::vector<std::string> argv = {m_tshark, "-n", "-r", capture.string()};
    argv.insert(argv.end(), m_load.begin(), m_load.end());
    argv.insert(argv.end(), {"-Y", "zaqenet", "-T", "json"});
    for (const std::string& field : fields) argv.insert(argv.end(), {"-e", field});
    const ProgramRun run = RunProgram(argv, PrivateHome());
    // tshark goes on when a Lua script fails; its error lines are the only sign.
    if (run.status != 0 || run.err.find("Lua") != std::string::npos ||
        run.err.find("aren't valid") != std::string::npos) {
        throw std::runtime_error("tshark failed (" + std::to_string(run.status) + "): " + run.err);
    }
    std::vector<Frame> frames;
    for (const auto& packet : nlohmann::json::parse(run.out)) {
        Frame frame;
        for (const auto& [name, values] : packet.at("_source").at("layers").items()) {
            // Wireshark 4.0 names a column by its title (_ws.col.Info), later ones in lower case.
            std::string key = name;
            if (key.rfind("_ws.col.", 0) == 0) {
                std::transform(key.begin(), key.end(), key.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            }
            // Only a field's first value is kept. A field that the packet lacks gets no entry in
            // the map, so callers must not assume that each requested key is present.
            frame[key] = values.at(0).get<std::string>();
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

}  // namespace quorvane::contrib
