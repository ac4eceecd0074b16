// SPDX-License-Identifier: MIT
#include "app/LogListBox.h"

#include <QAccessible>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "app/LogLineDelegate.h"
#include "dialogs/DialogUnits.h"

namespace quorvane {

// Shows the log in a list view and, when m_autoSelect is set, keeps the newest line selected.
// AddLines measures a batch against m_maxExtent, appends it to the model, widens the extent if
// needed and moves the selection to the last row. During that move m_appending makes the selection
// overrides hold back the view's own work, which one queued FollowAppended call then does for all
// batches added in the meantime. Reset empties the list but keeps its horizontal scroll range
// until lines come in again.
LogListBox::LogListBox(QWidget* parent)
    : QListView(parent), m_model(new LogLineModel(this)), m_delegate(new LogLineDelegate(this)) {
    setModel(m_model);
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    // One size for all lines: the view then lays out ten thousand lines without asking each.
    setUniformItemSizes(true);
    // Connected to the selection model itself, so this still goes through at once while the
    // selectionChanged override holds back.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &LogListBox::SelectionChanged);
}

void LogListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (m_appending) {
        // Only the first change of a burst is noted. If batches move the current row from 4 to 5,
        // 6 and 7, m_followFrom stays at 4 and the view later sees one step from 4 to 7.
        if (m_followPending) return;
        m_followPending = true;
        m_followFrom = previous;
        QMetaObject::invokeMethod(this, [this] { FollowAppended(); }, Qt::QueuedConnection);
        return;
    }
    if (hasFocus()) {
        QListView::currentChanged(current, previous);
        return;
    }
    // The list view's own override only adds the focus event.
    QAbstractItemView::currentChanged(current, previous);
}

void LogListBox::selectionChanged(const QItemSelection& selected,
                                  const QItemSelection& deselected) {
    if (m_appending) return;  // FollowAppended repaints
    QListView::selectionChanged(selected, deselected);
}

void LogListBox::FollowAppended() {
    if (!m_followPending) return;
    // Cleared first, so that an append made from here on queues a follow of its own.
    m_followPending = false;
    // Read now rather than when queued: it is the row of the latest append, or invalid if the list
    // was reset since, and then nothing is selected or scrolled to.
    const QModelIndex current = currentIndex();
    // The line left (repainted by currentChanged) was the one selected; the new one is.
    if (current.isValid()) QListView::selectionChanged(QItemSelection(current, current), {});
    currentChanged(current, m_followFrom);
    m_followFrom = QPersistentModelIndex();
    if (current.isValid()) scrollTo(current);
}

void LogListBox::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    if (!QAccessible::isActive()) return;
    // After the list's own focus event, which the application sends once this returns.
    QTimer::singleShot(0, this, [this] {
        const QModelIndex current = currentIndex();
        // The focus or the current row may have gone before the timer fires.
        if (!hasFocus() || !current.isValid()) return;
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(current.row());
        QAccessible::updateAccessibility(&focus);
    });
}

void LogListBox::SetMaxExtent(int pixels) {
    m_maxExtent = pixels;
    // The delegate's size hint is built from this width, so the items must be laid out again for
    // the scroll range to follow.
    m_delegate->SetLineWidth(pixels);
    scheduleDelayedItemsLayout();
}

void LogListBox::Cover(const QString& text, int& widest) const {
    // The cheapest test comes first. With widest at 400, a line estimated well below it ends here
    // without any layout.
    if (m_delegate->SurelyFits(text, font(), widest)) return;
    // Where kerning takes a field back across a stop the quick width errs wide: a line that
    // would widen the range is laid out whole. Few lines do, however long the scan.
    if (m_delegate->QuickLineWidth(text, font()) <= widest) return;
    // The whole layout can come out narrower than the quick width: at 400, a quick 405 and a full
    // 399 leave widest at 400, hence the max.
    widest = std::max(widest, m_delegate->LineWidth(text, font()));
}

int LogListBox::AddLine(LogLevel /*level*/, std::string_view line, std::optional<int> board) {
    std::vector<LogLine> one;
    one.push_back({QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())), board});
    return AddLines(std::move(one));
}

int LogListBox::AddLines(std::vector<LogLine> lines) {
    // Count is the row that the next added line would get.
    if (lines.empty()) return Count();
    int widest = m_maxExtent;
    // Must run before Append, which takes the lines' contents away.
    for (const LogLine& line : lines) Cover(line.text, widest);
    const int first = m_model->Append(std::move(lines));
    if (widest > m_maxExtent) SetMaxExtent(widest);
    if (m_autoSelect) {
        const QModelIndex last = m_model->index(m_model->Count() - 1);
        // setCurrentIndex reaches both overrides before it returns, so the flag needs to cover
        // this one call only.
        m_appending = true;
        selectionModel()->setCurrentIndex(last, QItemSelectionModel::ClearAndSelect);
        m_appending = false;
    }
    return first;
}

void LogListBox::Reset() {
    // Carries out a pending layout first; otherwise the scroll bar's maximum could still lack the
    // lines added last.
    executeDelayedItemsLayout();
    m_rangeAfterReset = horizontalScrollBar()->maximum();
    m_model->Clear();
    // Set directly, so the delegate keeps its old line width until the next SetMaxExtent.
    m_maxExtent = 0;
}

void LogListBox::updateGeometries() {
    QListView::updateGeometries();
    // The base class has just computed the range from the contents, and an empty list has none. A
    // maximum of 240 noted by Reset is therefore put back at each update until a line exists; -1
    // means that no range is held.
    if (Count() > 0) {
        m_rangeAfterReset = -1;
    } else if (m_rangeAfterReset >= 0) {
        horizontalScrollBar()->setRange(0, m_rangeAfterReset);
    }
}

void LogListBox::SetTabStops(const QList<int>& dialogUnits) {
    QList<int> pixels;
    for (int units : dialogUnits) pixels.append(DialogUnits::X(units));
    m_delegate->SetTabStops(pixels);
    // Every line is measured in full, starting from 0, since widths under the old stops say
    // nothing about the new ones.
    int widest = 0;
    for (int i = 0; i < Count(); ++i) widest = std::max(widest, LineWidth(i));
    SetMaxExtent(widest);
    doItemsLayout();
    viewport()->update();
}

QList<int> LogListBox::TabStopPixels() const { return m_delegate->TabStops(); }

QString LogListBox::LineText(int row) const {
    const LogLine* line = m_model->At(row);
    return line == nullptr ? QString() : line->text;
}

void LogListBox::SetLineText(int row, const QString& text) {
    if (m_model->At(row) == nullptr) return;
    m_model->SetText(row, text);
    // The extent can only grow here: a shorter text leaves it alone, even if this line was the
    // widest.
    int widest = m_maxExtent;
    Cover(text, widest);
    if (widest > m_maxExtent) SetMaxExtent(widest);
}

int LogListBox::CurrentRow() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void LogListBox::SetCurrentRow(int row) {
    const QModelIndex line = m_model->index(row);
    // A row outside the list gives an invalid index and leaves the selection as it is.
    if (!line.isValid()) return;
    selectionModel()->setCurrentIndex(line, QItemSelectionModel::ClearAndSelect);
}

QRect LogListBox::LineRect(int row) const { return visualRect(m_model->index(row)); }

int LogListBox::RowAt(QPoint viewportPoint) const {
    const QModelIndex line = indexAt(viewportPoint);
    return line.isValid() ? line.row() : -1;
}

std::optional<int> LogListBox::BoardTagAt(int row) const {
    const LogLine* line = m_model->At(row);
    return line == nullptr ? std::nullopt : line->board;
}

std::optional<int> LogListBox::SelectedBoardTag() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.size() != 1) return std::nullopt;
    return BoardTagAt(selected.front().row());
}

QList<int> LogListBox::FieldStarts(int row) const {
    const LogLine* line = m_model->At(row);
    if (line == nullptr) return {};
    // The rectangle is in viewport coordinates, so scrolling moves the result: scrolled by 40
    // pixels, left is -40, and a field at 100 starts at -40 + 3 + 100 = 63.
    const int origin = LineRect(row).left() + LogLineDelegate::TEXT_MARGIN;
    QList<int> starts = m_delegate->FieldStarts(line->text, font());
    for (int& x : starts) x += origin;
    return starts;
}

int LogListBox::LineWidth(int row) const {
    const LogLine* line = m_model->At(row);
    return line == nullptr ? 0 : m_delegate->LineWidth(line->text, font());
}

}  // namespace quorvane
