// SPDX-License-Identifier: MIT
#include "app/LogListBox.h"

#include <algorithm>

#include "app/LogLineDelegate.h"
#include "dialogs/DialogUnits.h"

namespace quorvane {

LogListBox::LogListBox(QWidget* parent)
    : QListWidget(parent), m_delegate(new LogLineDelegate(this)) {
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    // One size for all lines: the view then lays out ten thousand lines without asking each.
    setUniformItemSizes(true);
}

void LogListBox::SetMaxExtent(int pixels) {
    m_maxExtent = pixels;
    m_delegate->SetLineWidth(pixels);
    scheduleDelayedItemsLayout();
}

int LogListBox::AddLine(LogLevel /*level*/, std::string_view line, std::optional<int> board) {
    auto* item =
        new QListWidgetItem(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    if (board) item->setData(DEVICE_TAG_ROLE, *board);
    addItem(item);
    const int width = m_delegate->LineWidth(item->text(), font());
    if (width > m_maxExtent) SetMaxExtent(width);
    const int added = row(item);
    if (m_autoSelect) setCurrentRow(added);
    return added;
}

void LogListBox::Reset() {
    clear();
    SetMaxExtent(0);
}

void LogListBox::SetTabStops(const QList<int>& dialogUnits) {
    QList<int> pixels;
    for (int units : dialogUnits) pixels.append(DialogUnits::X(units));
    m_delegate->SetTabStops(pixels);
    int widest = 0;
    for (int i = 0; i < count(); ++i) widest = std::max(widest, LineWidth(i));
    SetMaxExtent(widest);
    doItemsLayout();
    viewport()->update();
}

QList<int> LogListBox::TabStopPixels() const { return m_delegate->TabStops(); }

std::optional<int> LogListBox::DeviceTagAt(int row) const {
    const QListWidgetItem* line = item(row);
    if (line == nullptr) return std::nullopt;
    bool ok = false;
    const int tag = line->data(DEVICE_TAG_ROLE).toInt(&ok);
    if (!ok) return std::nullopt;
    return tag;
}

std::optional<int> LogListBox::SelectedDeviceTag() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    if (selected.size() != 1) return std::nullopt;
    return DeviceTagAt(row(selected.front()));
}

QList<int> LogListBox::FieldStarts(int row) const {
    const QListWidgetItem* line = item(row);
    if (line == nullptr) return {};
    const int origin = visualItemRect(line).left() + LogLineDelegate::TEXT_MARGIN;
    QList<int> starts = m_delegate->FieldStarts(line->text(), font());
    for (int& x : starts) x += origin;
    return starts;
}

int LogListBox::LineWidth(int row) const {
    const QListWidgetItem* line = item(row);
    return line == nullptr ? 0 : m_delegate->LineWidth(line->text(), font());
}

}  // namespace quorvane
