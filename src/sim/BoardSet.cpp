// SPDX-License-Identifier: MIT
#include "sim/BoardSet.h"

#include <algorithm>
#include <cstring>

#include "core/wire/TextField.h"

namespace quorvane::sim {

// Keeps each board beside its encoded reply, at the same index in two vectors. The constructor
// encodes every board once, and Apply encodes its board again after a change, so Reply only hands
// out stored bytes. m_boards must stay declared before m_replies, whose size is taken from it.
BoardSet::BoardSet(std::vector<SimBoard> boards)
    : m_boards(std::move(boards)), m_replies(m_boards.size()) {
    for (std::size_t i = 0; i < m_boards.size(); ++i) Encode(i);
}

std::vector<std::size_t> BoardSet::FindByMac(const std::uint8_t (&mac)[6]) const {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < m_boards.size(); ++i) {
        if (std::equal(mac, mac + 6, m_boards[i].record.mac)) found.push_back(i);
    }
    return found;
}

void BoardSet::Apply(std::size_t index, const BoardRecord& command) {
    BoardRecord& r = m_boards[index].record;
    r.ipAddress = command.ipAddress;
    r.subnetMask = command.subnetMask;
    r.gateway = command.gateway;
    r.dhcp = command.dhcp != 0 ? 1 : 0;
    // At most ENET_NAME_LEN bytes, so the copy below fits; a name of full width is stored without
    // a NUL.
    const std::string name = FieldBytes(command.deviceName, ENET_NAME_LEN);
    std::memset(r.deviceName, 0, ENET_NAME_LEN);
    std::memcpy(r.deviceName, name.data(), name.size());
    r.tcpPort = command.tcpPort;
    r.baudCode = command.baudCode;
    Encode(index);
}

void BoardSet::Encode(std::size_t index) {
    // Works on a copy, because ToWireForm converts in place and the stored record must keep its
    // received form.
    BoardRecord reply = m_boards[index].record;
    const BoardRecord header = MakeCommandPacket(ENET_OP_REPLY);
    std::memcpy(reply.magic, header.magic, sizeof reply.magic);
    reply.command = header.command;  // already big-endian; ToWireForm leaves it alone
    reply.operation = header.operation;
    reply.reserved1 = 0;
    ToWireForm(reply);
    m_replies[index] = ToBytes(reply);
}

}  // namespace quorvane::sim
