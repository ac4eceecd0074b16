// SPDX-License-Identifier: MIT
// quorvane-writer-bench: the streaming JSON and CSV writers and the table over 65,536 boards of a
// scan, written to memory. Nothing is sent; it needs no lab.
#include <benchmark/benchmark.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "cli/BoardFormat.h"
#include "core/formats/BoardExport.h"

namespace {

using namespace quorvane;

// Boards as a large scan keeps them: distinct MACs, heard on one interface, no warnings.
std::vector<BoardEntry> ManyBoards(std::size_t count) {
    // Every board is a copy of this one record and differs from it only in the last two MAC bytes,
    // so each row costs the writers about the same.
    BoardRecord record = MakeCommandPacket(ENET_OP_REPLY);
    std::memcpy(record.serialNumber, "ZQ00012345", ENET_SERIAL_LEN);
    std::memcpy(record.deviceName, "Line 3 press", 12);
    std::memcpy(record.firmwareVersion, "1.23", 4);
    std::memcpy(record.firmwareDate, "2024-05-17", ENET_FW_DATE_LEN);
    record.ipAddress = 0xC0A8000A;
    record.subnetMask = 0xFFFFFF00;
    record.gateway = 0xC0A80001;
    record.deviceType = ENET_DEVICE_TYPE;
    record.dsw = 0x05;
    record.tcpPort = 10001;
    record.baudCode = 3;
    std::vector<BoardEntry> boards(count);
    for (std::size_t i = 0; i < count; ++i) {
        boards[i].record = record;
        // The index is split over two bytes, 4660 (0x1234) giving 0x12 and 0x34. That keeps at
        // most 65536 boards distinct; a larger count would repeat MACs.
        boards[i].record.mac[4] = static_cast<std::uint8_t>(i >> 8);
        boards[i].record.mac[5] = static_cast<std::uint8_t>(i);
        boards[i].interfaces = {"eth0"};
        boards[i].interfaceIndexes = {2};
    }
    return boards;
}

const std::vector<BoardEntry>& Boards() {
    // Built once, on the first call, and shared by all three benchmarks, so they format identical
    // input.
    static const std::vector<BoardEntry> boards = ManyBoards(65536);
    return boards;
}

template <class Write>
void Written(benchmark::State& state, Write write) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A fresh stream per pass, so that tellp() below gives the length of this pass's output
        // alone.
        std::ostringstream out;
        write(out, Boards());
        bytes = static_cast<std::size_t>(out.tellp());
        benchmark::DoNotOptimize(bytes);
    }
    // Holds the size of the last pass, not a sum, so it does not depend on the iteration count.
    state.counters["bytes"] = static_cast<double>(bytes);
}

void WriteJson65536(benchmark::State& state) { Written(state, WriteJson); }
void WriteCsv65536(benchmark::State& state) { Written(state, WriteCsv); }
void Table65536(benchmark::State& state) {
    // FormatTable returns its result instead of writing to a stream, so this adapts it to the
    // shape Written calls.
    Written(state, [](std::ostream& out, const std::vector<BoardEntry>& boards) {
        out << cli::FormatTable(boards);
    });
}

BENCHMARK(WriteJson65536)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteCsv65536)->Unit(benchmark::kMillisecond);
BENCHMARK(Table65536)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
