// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/discovery/DiscoveryScan.h"
#include "core/log/LogWriter.h"
#include "core/wire/BoardRecord.h"

namespace quorvane {

// Levels in test messages as their numbers.
inline void PrintTo(LogLevel level, std::ostream* os) { *os << static_cast<int>(level); }

}  // namespace quorvane

namespace quorvane::testing {

// A log sink that keeps everything it is told, in order; it can refuse lines like a full list.
// Its Terminations() handler records termination requests among the lines.
class RecordingLogSink final : public LogSink {
public:
    int AddLine(LogLevel level, std::string_view line, std::optional<int> board) override {
        calls.push_back("add:" + std::string(line));
        if (refuseWith < 0) return refuseWith;
        lines.emplace_back(line);
        levels.push_back(level);
        boards.push_back(board);
        return static_cast<int>(lines.size()) - 1;
    }
    LogTerminationHandler Terminations() {
        return [this](int exitCode) {
            terminations.push_back(exitCode);
            calls.push_back("terminate:" + std::to_string(exitCode));
        };
    }

    int refuseWith = 0;  // a negative value makes AddLine refuse every line with it
    std::vector<std::string> lines;
    std::vector<LogLevel> levels;
    std::vector<std::optional<int>> boards;
    std::vector<int> terminations;
    std::vector<std::string> calls;
};

// Scan events as a host would show them: every line through a LogWriter at threshold Shown,
// and the devices kept in order.
class RecordingScanEvents final : public ScanEvents {
public:
    RecordingScanEvents() { writer.SetLevel(LogLevel::Shown); }

    void OnLog(LogLevel level, const std::string& text) override {
        logs.push_back({level, text});
        writer.LogPrintf(level, "%s", text.c_str());
    }
    void OnReply(const ScanReply& reply) override {
        replies.push_back(reply);
        ScanEvents::OnReply(reply);
    }
    void OnBoard(const BoardRecord& record, const std::string& line) override {
        devices.push_back(record);
        writer.Log(LogLevel::Shown, line, static_cast<int>(devices.size()) - 1);
    }
    void OnProgress(Duration remaining, std::size_t boardsKept) override {
        progress.push_back({remaining, boardsKept});
    }

    // The texts logged at Shown or above (what a user sees besides the device lines).
    std::vector<std::string> ShownNotes() const {
        std::vector<std::string> shown;
        for (const auto& [level, text] : logs) {
            if (level >= LogLevel::Shown) shown.push_back(text);
        }
        return shown;
    }

    struct Log {
        LogLevel level;
        std::string text;
    };
    struct Progress {
        Duration remaining;
        std::size_t kept;
    };
    RecordingLogSink sink;
    LogWriter writer{sink, sink.Terminations()};
    std::vector<Log> logs;
    std::vector<BoardRecord> devices;
    std::vector<ScanReply> replies;  // every reply, kept or not
    std::vector<Progress> progress;
};

}  // namespace quorvane::testing
