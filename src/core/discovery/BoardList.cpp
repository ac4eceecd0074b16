// SPDX-License-Identifier: MIT
#include "core/discovery/BoardList.h"

#include <new>

namespace quorvane {

BoardList::~BoardList() { Clear(); }

bool BoardList::Append(const BoardRecord& record) {
    // The nothrow form turns a failed allocation into false before any pointer has changed.
    Node* node = new (std::nothrow) Node{record, nullptr};
    if (node == nullptr) return false;
    if (m_tail != nullptr) {
        m_tail->next = node;
    } else {
        m_head = node;
    }
    m_tail = node;
    // With the cursor on the tail, GetNext returns false until GetFirst rewinds it.
    m_cursor = node;
    return true;
}

bool BoardList::GetFirst(BoardRecord& record) {
    if (m_head == nullptr) return false;
    record = m_head->record;
    m_cursor = m_head;
    return true;
}

bool BoardList::GetNext(BoardRecord& record) {
    if (m_cursor == nullptr || m_cursor->next == nullptr) return false;
    m_cursor = m_cursor->next;
    record = m_cursor->record;
    return true;
}

void BoardList::Clear() {
    while (m_head != nullptr) {
        Node* next = m_head->next;
        delete m_head;
        m_head = next;
    }
    // Left as it was, the tail would point to a freed node and the next Append would write through
    // it.
    m_tail = nullptr;
    m_cursor = nullptr;
}

std::optional<BoardRecord> LookUpBoard(BoardList& list, int index) {
    BoardRecord record;
    if (!list.GetFirst(record)) return std::nullopt;
    // In a list of three, index 5 succeeds twice and fails on the third GetNext, which leaves
    // record holding the last board. A negative index gives the first. The walk moves the list's
    // own cursor.
    for (int i = 0; i < index; ++i) {
        if (!list.GetNext(record)) break;
    }
    return record;
}

}  // namespace quorvane
