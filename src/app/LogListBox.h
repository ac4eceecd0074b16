// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QListView>
#include <QPersistentModelIndex>
#include <optional>
#include <vector>

#include "app/LogLineModel.h"
#include "core/log/LogSink.h"

namespace quorvane {

class LogLineDelegate;

// The main window's list, which is both the list of devices found and the activity log. Each
// line carries the tag of the device it shows, if any; lines are drawn with the log's own tab
// stops, and the horizontal range follows the widest line. Lines come one at a time (the log
// writer) or in batches (a scan's replies): a batch is one insertion and one selection, whatever
// its size, and the scroll to the line selected and its repaint follow once per turn of the
// event loop, however many batches came in it (each would lay the whole list out again).
class LogListBox : public QListView, public LogSink {
    Q_OBJECT

public:
    explicit LogListBox(QWidget* parent = nullptr);

    // Adds the line at the end, widens the horizontal range when it is the widest and, with
    // auto-select on, selects it. Returns its row.
    int AddLine(LogLevel level, std::string_view line, std::optional<int> board) override;
    // Adds the lines at the end in order, as AddLine would one by one, but selecting (with
    // auto-select on) and scrolling to the last only. Returns the row of the first.
    int AddLines(std::vector<LogLine> lines);
    // Whether each line added becomes the selected one; off at first.
    void SetAutoSelect(bool on) { m_autoSelect = on; }
    bool AutoSelect() const { return m_autoSelect; }

    // Empties the list. The horizontal range stays as it was until the next line is added, which
    // sets it anew however narrow it is.
    void Reset();
    // Tab stops in dialog units.
    void SetTabStops(const QList<int>& dialogUnits);
    QList<int> TabStopPixels() const;

    int Count() const { return m_model->Count(); }
    // The text of a line; empty for a row out of range.
    QString LineText(int row) const;
    // Replaces the text of a line (a mark added after the scan), widening the range as needed.
    void SetLineText(int row, const QString& text);
    // The current line, or -1; and making a line current (and selected).
    int CurrentRow() const;
    void SetCurrentRow(int row);
    QRect LineRect(int row) const;
    // The line at a point of the viewport, or -1.
    int RowAt(QPoint viewportPoint) const;
    LogLineModel& Lines() { return *m_model; }

    // The device tag of a line; none for a line that shows no device or a row out of range.
    std::optional<int> BoardTagAt(int row) const;
    std::optional<int> SelectedBoardTag() const;
    // Where each tab-separated field of a line starts, in viewport coordinates.
    QList<int> FieldStarts(int row) const;
    // Width of a line as drawn, tabs expanded.
    int LineWidth(int row) const;
    // The range the list scrolls over horizontally: the widest line added since the last Reset.
    int MaxExtent() const { return m_maxExtent; }

    static constexpr int DEVICE_TAG_ROLE = LogLineModel::DEVICE_TAG_ROLE;

signals:
    void SelectionChanged();

protected:
    void updateGeometries() override;
    // A line made current while the keyboard is elsewhere (a scan selects its last line while
    // Exit has the focus) is a selection, not a move of the focus: assistive technology is told
    // of a focused line only while the list has the keyboard focus.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // Taking the focus again tells of the current line, which the list now focuses.
    void focusInEvent(QFocusEvent* event) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

private:
    // What a selection made by AddLines left to the view: the scroll, the repaint and the
    // accessibility events, once for all the batches since the last turn of the event loop.
    void FollowAppended();
    void SetMaxExtent(int pixels);
    // Widens the range to cover text when it is wider than the widest so far.
    void Cover(const QString& text, int& widest) const;

    LogLineModel* m_model;
    LogLineDelegate* m_delegate;
    int m_maxExtent = 0;  // the widest line since the last Reset, as drawn
    // The horizontal range when the list was last reset, kept while it stays empty; -1 for none.
    int m_rangeAfterReset = -1;
    bool m_autoSelect = false;
    bool m_appending = false;            // inside AddLines' selection
    bool m_followPending = false;        // FollowAppended is on its way
    QPersistentModelIndex m_followFrom;  // the current line before the first batch it follows
};

}  // namespace quorvane
