// SPDX-License-Identifier: MIT
#include "CLogListBox.h"

#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <cstdlib>

#include "CDialogUnits.h"
#include "CLogLineDelegate.h"

namespace quorvane {

// Keeps a log as list items, each holding its text and, under DEVICE_TAG_ROLE, an integer tag.
// Since all items share one size, m_nMaxExtent holds the widest width measured so far and
// SetMaxExtent hands it to the delegate. AddString raises it when a longer line comes in,
// SetTabStops works it out anew and Reset drops it to 0. Tag lookups answer LOG_NO_DEVICE when
// there is no row, no single selection or no readable number.
CLogListBox::CLogListBox(QWidget* parent)
    : QListWidget(parent), m_delegate(new CLogLineDelegate(this)) {
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    // One size for all lines: the view then lays out ten thousand lines without asking each.
    setUniformItemSizes(true);
}

void CLogListBox::SetMaxExtent(int pixels) {
    // The layout is delayed, so several calls in a row end in one layout pass.
    m_nMaxExtent = pixels;
    m_delegate->SetLineWidth(pixels);
    scheduleDelayedItemsLayout();
}

int CLogListBox::AddString(std::string_view line, int deviceTag) {
    auto* item =
        new QListWidgetItem(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    item->setData(DEVICE_TAG_ROLE, deviceTag);
    addItem(item);
    const int width = m_delegate->LineWidth(item->text(), font());
    // The extent only grows here: at 300, a line of 250 changes nothing and one of 320 raises it
    // to 320.
    if (width > m_nMaxExtent) SetMaxExtent(width);
    return row(item);
}

void CLogListBox::SetCurSel(int index) {
    // Any index outside the rows, -1 included, removes both the selection and the current row.
    if (index < 0 || index >= count()) {
        clearSelection();
        setCurrentRow(-1);
        return;
    }
    setCurrentRow(index);
}

void CLogListBox::Terminate(int level) {
    // The box is modal, so the process ends only after the user has closed it.
    QMessageBox::information(window(), QApplication::applicationName(),
                             QString::fromLatin1(LOG_TERMINATE_TEXT));
    std::exit(level);
}

void CLogListBox::Reset() {
    clear();
    SetMaxExtent(0);
}

void CLogListBox::SetTabStops(const QList<int>& dialogUnits) {
    QList<int> pixels;
    for (int units : dialogUnits) pixels.append(CDialogUnits::X(units));
    m_delegate->SetTabStops(pixels);
    // Counted from 0, not from the old extent, because new stops can also make lines narrower. The
    // delegate must have the stops by now, as LineWidth measures with them.
    int widest = 0;
    for (int i = 0; i < count(); ++i) widest = std::max(widest, LineWidth(i));
    SetMaxExtent(widest);
    doItemsLayout();
    viewport()->update();
}

QList<int> CLogListBox::TabStopPixels() const { return m_delegate->TabStops(); }

int CLogListBox::DeviceTagAt(int row) const {
    const QListWidgetItem* line = item(row);
    if (line == nullptr) return LOG_NO_DEVICE;
    // A failed toInt yields 0, which could pass for a tag, so ok decides.
    bool ok = false;
    const int tag = line->data(DEVICE_TAG_ROLE).toInt(&ok);
    return ok ? tag : LOG_NO_DEVICE;
}

int CLogListBox::SelectedDeviceTag() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    if (selected.size() != 1) return LOG_NO_DEVICE;
    return DeviceTagAt(row(selected.front()));
}

QList<int> CLogListBox::FieldStarts(int row) const {
    const QListWidgetItem* line = item(row);
    if (line == nullptr) return {};
    const int origin = visualItemRect(line).left() + CLogLineDelegate::TEXT_MARGIN;
    QList<int> starts = m_delegate->FieldStarts(line->text(), font());
    for (int& x : starts) x += origin;
    return starts;
}

int CLogListBox::LineWidth(int row) const {
    const QListWidgetItem* line = item(row);
    return line == nullptr ? 0 : m_delegate->LineWidth(line->text(), font());
}

}  // namespace quorvane
