// SPDX-License-Identifier: MIT
#include "app/LogListBox.h"

#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <cstdlib>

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

int LogListBox::AddString(std::string_view line, int deviceTag) {
    auto* item =
        new QListWidgetItem(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    item->setData(DEVICE_TAG_ROLE, deviceTag);
    addItem(item);
    const int width = m_delegate->LineWidth(item->text(), font());
    if (width > m_maxExtent) SetMaxExtent(width);
    return row(item);
}

void LogListBox::SetCurSel(int index) {
    if (index < 0 || index >= count()) {
        clearSelection();
        setCurrentRow(-1);
        return;
    }
    setCurrentRow(index);
}

void LogListBox::Terminate(int level) {
    QMessageBox::information(window(), QApplication::applicationName(),
                             QString::fromLatin1(LOG_TERMINATE_TEXT));
    std::exit(level);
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

int LogListBox::DeviceTagAt(int row) const {
    const QListWidgetItem* line = item(row);
    if (line == nullptr) return LOG_NO_DEVICE;
    bool ok = false;
    const int tag = line->data(DEVICE_TAG_ROLE).toInt(&ok);
    return ok ? tag : LOG_NO_DEVICE;
}

int LogListBox::SelectedDeviceTag() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    if (selected.size() != 1) return LOG_NO_DEVICE;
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
