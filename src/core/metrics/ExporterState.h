// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/discovery/BoardTable.h"
#include "core/network/Clock.h"

namespace quorvane {

// When a scan ended: the steady time decides when a board is forgotten, the wall time is what
// last_seen reports.
struct ScanTime {
    TimePoint steady{};
    std::chrono::system_clock::time_point wall{};
};

// What one scan cost and heard, beyond its boards.
struct ScanFigures {
    bool failed = false;  // the socket could not be set up or no request left
    double durationSeconds = 0;
    std::size_t replies = 0;    // datagrams of 117 bytes, repeats included
    std::uint64_t dropped = 0;  // replies the kernel dropped, receive buffer full
};

// A plan held against one scan: for each board it names that answered, whether the board's
// settings are the plan's; and how many of the boards it names did not answer.
struct PlanCheck {
    std::vector<std::pair<MacAddress, bool>> matches;
    std::size_t missing = 0;
};

// A board's TCP port as one scan's probe found it.
struct TcpReach {
    MacAddress mac{};
    bool reachable = false;
    double connectSeconds = 0;  // when reachable
};

struct ExportedBoard {
    BoardEntry entry;  // as last heard; of a MAC several boards answered with, the first
    bool up = true;
    std::size_t missed = 0;  // scans in a row without a reply
    std::chrono::system_clock::time_point lastSeen{};
    TimePoint downSince{};
    std::optional<bool> matchesPlan;  // only for boards the plan names, as of the last scan
    std::optional<TcpReach> tcp;      // only for boards the last scan's probe tried
};

// What the exporter reports, scan after scan. A board not heard for goneAfter scans in a row is
// down, and stays in the output as down until forgetAfter has passed since it went down. A
// failed scan counts as a scan that heard nothing: boards out of reach are down, whatever the
// cause. Pure logic: the scan's table and its time come in, nothing is read from the system.
class ExporterState {
public:
    ExporterState(std::size_t goneAfter, Duration forgetAfter);

    // tcp: the probe of the boards' TCP ports after the scan, when one was made.
    void Update(const BoardTable& scan, const ScanFigures& figures, const ScanTime& time,
                const std::optional<PlanCheck>& plan = {},
                const std::optional<std::vector<TcpReach>>& tcp = {});

    // By MAC, in ascending order.
    const std::map<std::uint64_t, ExportedBoard>& Boards() const { return m_boards; }
    std::uint64_t Scans() const { return m_scans; }
    std::uint64_t FailedScans() const { return m_failedScans; }
    std::uint64_t Replies() const { return m_replies; }
    std::uint64_t Dropped() const { return m_dropped; }
    double LastDurationSeconds() const { return m_lastDuration; }
    // Whether a plan is held against the scans, and how many boards it names went unheard.
    bool HasPlan() const { return m_hasPlan; }
    std::size_t PlanMissing() const { return m_planMissing; }
    bool HasTcpProbe() const { return m_hasTcp; }

private:
    std::size_t m_goneAfter;
    Duration m_forgetAfter;
    std::map<std::uint64_t, ExportedBoard> m_boards;  // by MacKey
    std::uint64_t m_scans = 0;
    std::uint64_t m_failedScans = 0;
    std::uint64_t m_replies = 0;
    std::uint64_t m_dropped = 0;
    double m_lastDuration = 0;
    bool m_hasPlan = false;
    std::size_t m_planMissing = 0;
    bool m_hasTcp = false;
};

}  // namespace quorvane
