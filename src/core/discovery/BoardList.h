// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "core/wire/BoardRecord.h"

namespace quorvane {

// The replies of the last scan in arrival order: a singly linked list of copies with a cursor.
// Records are copied in and out, never lent. Not thread-safe: one thread owns it at a time.
class BoardList {
public:
    BoardList() = default;
    ~BoardList();
    BoardList(const BoardList&) = delete;
    BoardList& operator=(const BoardList&) = delete;

    // Links a copy after the tail and moves the cursor to it; false (and no change) when the
    // node cannot be allocated.
    bool Append(const BoardRecord& record);
    // Copies the head out and sets the cursor to it; false and nothing touched when empty.
    bool GetFirst(BoardRecord& record);
    // Moves the cursor on and copies that record out; false and nothing touched when the cursor
    // is null or on the last node.
    bool GetNext(BoardRecord& record);
    // Frees every node, head first, without recursion (a list may hold tens of thousands).
    void Clear();

    bool IsEmpty() const { return m_head == nullptr; }

private:
    struct Node {
        BoardRecord record;
        Node* next = nullptr;
    };
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    Node* m_cursor = nullptr;
};

// The device at position index (counting from 0) by the walk of GetFirst and index GetNext calls:
// a position past the end gives the last device; nothing when the list is empty.
std::optional<BoardRecord> LookUpBoard(BoardList& list, int index);

}  // namespace quorvane
