// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "protocol/EnetPacket.h"

namespace quorvane {

// The replies of the last scan in arrival order: a singly linked list of copies with a cursor.
// Records are copied in and out, never lent. Not thread-safe: one thread owns it at a time.
class DeviceList {
public:
    DeviceList() = default;
    ~DeviceList();
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    // Links a copy after the tail and moves the cursor to it; false (and no change) when the
    // node cannot be allocated.
    bool Append(const EnetPacket& record);
    // Copies the head out and sets the cursor to it; false and nothing touched when empty.
    bool GetFirst(EnetPacket& record);
    // Moves the cursor on and copies that record out; false and nothing touched when the cursor
    // is null or on the last node.
    bool GetNext(EnetPacket& record);
    // Frees every node, head first, without recursion (a list may hold tens of thousands).
    void Clear();

    bool IsEmpty() const { return m_head == nullptr; }

private:
    struct Node {
        EnetPacket record;
        Node* next = nullptr;
    };
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    Node* m_cursor = nullptr;
};

// The device at position index (counting from 0) by the walk of GetFirst and index GetNext calls:
// a position past the end gives the last device; nothing when the list is empty.
std::optional<EnetPacket> LookUpDevice(DeviceList& list, int index);

}  // namespace quorvane
