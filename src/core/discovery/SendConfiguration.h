// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/discovery/ScanTarget.h"
#include "core/log/LogLevel.h"
#include "core/network/UdpTransport.h"
#include "core/wire/BoardRecord.h"

namespace quorvane {

enum class SendStatus { Sent, SendFailed, SetupFailed };

// Opens the transport, sends the command to each target (the interfaces the board was heard on,
// or the address it answered through) with the sending note before each, and closes. Log lines
// (the same texts as the scan's set-up and send failures, naming the interface when there are
// several) go to log. Sent when the command left through at least one target.
SendStatus SendConfiguration(
    UdpTransport& transport, const std::vector<ScanTarget>& targets, const BoardRecord& wire,
    const std::function<void(LogLevel level, const std::string& text)>& log);
// The same for one target routed by the system.
SendStatus SendConfiguration(
    UdpTransport& transport, Ipv4Endpoint target, const BoardRecord& wire,
    const std::function<void(LogLevel level, const std::string& text)>& log);

}  // namespace quorvane
