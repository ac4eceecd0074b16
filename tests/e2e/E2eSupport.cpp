// SPDX-License-Identifier: MIT
#include "E2eSupport.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "lab/LabNetworks.h"

namespace quorvane::e2e {

// Runs the command-line program and the simulator for the tests through ChildProcess, and supplies
// temporary files and parsers for what the programs print. RunCli waits for its program to end,
// whereas a Simulator is ready for use once its constructor returns and keeps running until Stop
// or its destructor.
std::string SimulatorPath() { return QUORVANE_SIM_PATH; }

ProgramResult RunCli(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {QUORVANE_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    // The lab's two veth ends share one segment, and the simulator answers each from its own
    // address: a scan through one of them hears each board once.
    const std::vector<std::string> scanning = {"scan", "info", "configure", "plan", "watch"};
    const bool scans = !args.empty() &&
                       std::find(scanning.begin(), scanning.end(), args[0]) != scanning.end();
    const bool aimed = std::any_of(args.begin(), args.end(), [](const std::string& a) {
        return a == "--interface" || a == "--broadcast" || a == "--help";
    });
    if (scans && !aimed) argv.insert(argv.end(), {"--interface", "lan0"});
    ChildProcess cli(argv, {});
    ProgramResult run;
    run.exitCode = cli.Wait(PROGRAM_LIMIT).value_or(-1);
    run.out = cli.Stdout();
    run.err = cli.Stderr();
    return run;
}

Simulator::Simulator(const std::vector<std::string>& args, const ChildProcess::Options& options,
                     std::optional<int> boardNetwork) {
    std::vector<std::string> argv = {SimulatorPath()};
    if (std::find(args.begin(), args.end(), "--bind") == args.end()) {
        argv.insert(argv.end(), {"--bind", "0.0.0.0"});
    }
    argv.insert(argv.end(), args.begin(), args.end());
    // Wraps the finished command line, so it has to come after the program and all its arguments
    // are in place.
    if (boardNetwork) argv = lab::InBoardNetwork(*boardNetwork, argv);
    m_process = std::make_unique<ChildProcess>(argv, options);
    // The simulator is ready only when it says so on stderr. On a throw m_process already owns the
    // child, and its destructor kills it.
    if (!m_process->WaitForStderr("listening", START_LIMIT)) {
        throw std::runtime_error("the simulator did not start: " + m_process->Stderr());
    }
}

Simulator::~Simulator() { Stop(SIGTERM); }

// May be called again, as the destructor does after a test's own Stop: an ended child gets no
// signal and the stored status is returned. One that outlasts the limit is killed when m_process
// is destroyed.
std::optional<int> Simulator::Stop(int signal) {
    m_process->Signal(signal);
    return m_process->Wait(START_LIMIT);
}

TempFile::TempFile(const std::string& contents) {
    char pattern[] = "/tmp/quorvane-e2e-file-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_directory = pattern;
    m_path = m_directory + "/boards.json";
    // The temporary stream is closed at the end of this statement, so the contents are written out
    // before a program is given the path.
    std::ofstream(m_path, std::ios::binary) << contents;
}

TempFile::~TempFile() {
    std::error_code ignored;
    std::filesystem::remove_all(m_directory, ignored);
}

std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    // Tells whether characters were read since the last record ended, so that a final line end
    // adds no empty record.
    bool any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A doubled quote inside quotes stands for one: "a ""b""" in quotes yields a "b".
            // Commas and line ends in here are plain text.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        any = true;
        if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record.push_back(std::move(field));
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // Drops the CR of a CRLF and lets the LF that follows end the record; a CR elsewhere
            // stays in the field.
            continue;
        } else if (c == '\n') {
            record.push_back(std::move(field));
            field.clear();
            records.push_back(std::move(record));
            record.clear();
            any = false;
        } else {
            field += c;
        }
    }
    // Text without a last line end still yields its record: "a,b" gives a and b, and "a," gives a
    // and an empty field.
    if (any) {
        record.push_back(std::move(field));
        records.push_back(std::move(record));
    }
    return records;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line may lack a line end; start then moves past the size and the loop ends.
        // "a\r\n\nb" gives a, an empty line and b.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

}  // namespace quorvane::e2e
