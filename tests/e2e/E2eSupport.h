// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace quorvane::e2e {

// Bounds that only a hung program reaches; no verdict depends on them otherwise.
inline constexpr std::chrono::milliseconds PROGRAM_LIMIT{60000};
inline constexpr std::chrono::milliseconds START_LIMIT{10000};

// How a program ran to its end: its exit status (-1 when it did not end) and what it wrote.
struct ProgramResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs quorvane-cli to its end.
ProgramResult RunCli(const std::vector<std::string>& args);

// quorvane-sim, started and listening; bound to the any-address of the lab (QUORVANE_IN_LAB=1
// allows it) unless args hold --bind. Stopped with SIGTERM when it goes out of scope. Given a
// board network, it runs there (the lab with two networks, lab-run --two-networks).
class Simulator {
public:
    explicit Simulator(const std::vector<std::string>& args,
                       const ChildProcess::Options& options = {},
                       std::optional<int> boardNetwork = std::nullopt);
    ~Simulator();
    // Stops it with the signal and returns its exit status (nullopt when it did not end).
    std::optional<int> Stop(int signal);
    std::string Log() const { return m_process->Stderr(); }
    ChildProcess& Process() { return *m_process; }

private:
    std::unique_ptr<ChildProcess> m_process;
};

// The simulator's program, for tests that run it without the Simulator wrapper.
std::string SimulatorPath();

// A file in a private directory, removed with it.
class TempFile {
public:
    explicit TempFile(const std::string& contents);
    ~TempFile();
    const std::string& Path() const { return m_path; }

private:
    std::string m_directory;
    std::string m_path;
};

// RFC 4180 records: fields split at commas, quoted fields unquoted, records at CRLF or LF.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text);

// The lines of a text without their line ends.
std::vector<std::string> Lines(const std::string& text);

}  // namespace quorvane::e2e
