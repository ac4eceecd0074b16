// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "core/metrics/ExporterState.h"

namespace quorvane {

// The exporter's metrics in the text exposition format: the build and the scans, then each
// board's families (up, info, last seen, baud rate, warnings, plan), boards in MAC order. The
// MAC is every board's identity label; quorvane_board_info carries the rest.
std::string RenderExporterMetrics(const ExporterState& state, std::string_view version);

}  // namespace quorvane
