// SPDX-License-Identifier: MIT
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "cli/BoardFormat.h"
#include "cli/CliEnvironment.h"
#include "core/discovery/BoardTable.h"
#include "core/serial/TcpProbe.h"

namespace quorvane::cli {

// --probe-tcp: each board's TCP port tried (scan, info), and the answer added to the output.
struct TcpCheck {
    static constexpr Duration TIMEOUT{2000};

    // Tries every board's port at once, each for at most TIMEOUT, through env.probeTcp.
    static std::vector<TcpProbeResult> Probe(CliEnvironment& env,
                                             const std::vector<const BoardEntry*>& boards);

    // "open 1.2 ms", "refused", "no answer": the table's TCP column.
    static std::string Text(const TcpProbeResult& result);

    // {"state": "open", "connect_ms": 1.2}; connect_ms is null when not open.
    static nlohmann::ordered_json Json(const TcpProbeResult& result);

    // The boards as WriteBoards writes them, with the probe's answer: a TCP column at the
    // table's end, a "tcp" object per JSON device ({"state": "open", "connect_ms": 1.2}), and
    // tcp_state and tcp_connect_ms columns at the CSV's end.
    static void Write(std::ostream& out, OutputFormat format, const std::vector<BoardEntry>& boards,
                      const std::vector<TcpProbeResult>& results);
};

}  // namespace quorvane::cli
