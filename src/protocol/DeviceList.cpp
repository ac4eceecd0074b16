// SPDX-License-Identifier: MIT
#include "DeviceList.h"

#include <new>

namespace quorvane {

// Keeps copies of device records in a singly linked list and walks them with one cursor that
// Append, GetFirst, GetNext and Clear all move, so a walk must start with GetFirst and is upset by
// an Append in between.
CDeviceList::~CDeviceList() { Clear(); }

bool CDeviceList::Append(const ENET_PACKET& record) {
    Node* node = new (std::nothrow) Node{record, nullptr};
    if (node == nullptr) return false;
    if (m_pTail != nullptr) {
        m_pTail->pNext = node;
    } else {
        m_pHead = node;
    }
    m_pTail = node;
    m_pCursor = node;
    return true;
}

bool CDeviceList::GetFirst(ENET_PACKET& record) {
    if (m_pHead == nullptr) return false;
    record = m_pHead->record;
    m_pCursor = m_pHead;
    return true;
}

bool CDeviceList::GetNext(ENET_PACKET& record) {
    if (m_pCursor == nullptr || m_pCursor->pNext == nullptr) return false;
    m_pCursor = m_pCursor->pNext;
    record = m_pCursor->record;
    return true;
}

void CDeviceList::Clear() {
    while (m_pHead != nullptr) {
        Node* next = m_pHead->pNext;
        delete m_pHead;
        m_pHead = next;
    }
    m_pTail = nullptr;
    m_pCursor = nullptr;
}

std::optional<ENET_PACKET> LookUpDevice(CDeviceList& list, int index) {
    ENET_PACKET record;
    if (!list.GetFirst(record)) return std::nullopt;
    // In a list of three, index 5 stops at the third record; index 0 or a negative one gives the
    // first. The walk leaves the list's cursor on the record returned.
    for (int i = 0; i < index; ++i) {
        if (!list.GetNext(record)) break;
    }
    return record;
}

}  // namespace quorvane
