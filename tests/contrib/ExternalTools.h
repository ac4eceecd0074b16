// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/ChildProcess.h"

namespace quorvane::contrib {

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// The program's path from PATH, /usr/sbin or /sbin; empty when it is not installed.
std::string FindProgram(const std::string& name);

// Runs a program to its end, bounded by the e2e limit for a hung program.
ProgramRun RunProgram(const std::vector<std::string>& argv,
                      const e2e::ChildProcess::Options& options = {});

// A private folder, removed with everything in it.
class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// One UDP datagram of a capture that a test makes.
struct UdpDatagram {
    std::uint32_t source = 0xC0000202;  // 192.0.2.2
    std::uint16_t sourcePort = 0;
    std::uint32_t destination = 0xC0000201;  // 192.0.2.1
    std::uint16_t destinationPort = 0;
    std::vector<std::uint8_t> payload;
    std::size_t payloadCaptured = SIZE_MAX;  // less as under a capture's snapshot length
};

// A pcap file of raw IPv4 frames, one per datagram, in order.
void WritePcap(const std::filesystem::path& file, const std::vector<UdpDatagram>& datagrams);

// A frame as tshark decoded it: each requested field's first value, as tshark prints it;
// columns as _ws.col.NAME in lower case.
using Frame = std::map<std::string, std::string>;

// tshark with the dissector of this tree, in a private home so that no personal preference or
// plugin takes part.
class Tshark {
public:
    Tshark();
    // Why the dissector cannot be tried here; empty when it can.
    const std::string& Unavailable() const { return m_unavailable; }
    // The frames of CAPTURE that the dissector took, with the given fields. Throws when tshark
    // or the dissector reports an error.
    std::vector<Frame> Dissect(const std::filesystem::path& capture,
                               const std::vector<std::string>& fields) const;

private:
    e2e::ChildProcess::Options PrivateHome() const;

    TempDirectory m_home;
    std::string m_tshark;
    std::vector<std::string> m_load;  // the options that load the dissector
    std::string m_unavailable;
};

// The dissector's source in this tree.
std::string DissectorPath();

}  // namespace quorvane::contrib
