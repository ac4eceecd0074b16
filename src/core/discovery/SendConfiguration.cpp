// SPDX-License-Identifier: MIT
#include "core/discovery/SendConfiguration.h"

namespace quorvane {

// Encodes the command once and sends the same bytes to the targets in turn, between one Open and
// one Close. A failed target is logged and the loop moves on, so one full packet out of several is
// enough for Sent. An empty target list opens and closes the transport and ends as SendFailed.
SendStatus SendConfiguration(UdpTransport& transport, const std::vector<ScanTarget>& targets,
                             const BoardRecord& wire,
                             const std::function<void(LogLevel, const std::string&)>& log) {
    if (const auto failure = transport.Open()) {
        log(LogLevel::Shown, SetupFailureText(*failure));
        return SendStatus::SetupFailed;
    }
    const PacketBytes bytes = ToBytes(wire);
    bool anyLeft = false;
    for (const ScanTarget& target : targets) {
        log(LogLevel::Note, SendingNoteText());
        const SendOutcome sent = transport.SendTo(bytes, target.to, target.interfaceIndex);
        // Only a count equal to the whole packet is success; a shorter one is logged as a failure.
        if (sent.result == static_cast<long>(ENET_PACKET_SIZE)) {
            anyLeft = true;
            continue;
        }
        std::string line = SendFailureText(sent);
        if (targets.size() > 1 && !target.interfaceName.empty())
            line += " (" + target.interfaceName + ")";
        log(LogLevel::Shown, line);
    }
    transport.Close();
    return anyLeft ? SendStatus::Sent : SendStatus::SendFailed;
}

SendStatus SendConfiguration(UdpTransport& transport, Ipv4Endpoint target, const BoardRecord& wire,
                             const std::function<void(LogLevel, const std::string&)>& log) {
    return SendConfiguration(transport, std::vector<ScanTarget>{{target, 0, ""}}, wire, log);
}

}  // namespace quorvane
