// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QListWidget>
#include <optional>

#include "protocol/LogSink.h"

namespace quorvane {

class LogLineDelegate;

// The main window's list, which is both the list of devices found and the activity log. Each
// line carries the tag of the device it shows, if any; lines are drawn with the log's own tab
// stops, and the horizontal range follows the widest line.
class LogListBox : public QListWidget, public LogSink {
    Q_OBJECT

public:
    explicit LogListBox(QWidget* parent = nullptr);

    // Adds the line at the end, widens the horizontal range when it is the widest and, with
    // auto-select on, selects it. Returns its row.
    int AddLine(LogLevel level, std::string_view line, std::optional<int> board) override;
    // Whether each line added becomes the selected one; off at first.
    void SetAutoSelect(bool on) { m_autoSelect = on; }
    bool AutoSelect() const { return m_autoSelect; }

    // Empties the list.
    void Reset();
    // Tab stops in dialog units.
    void SetTabStops(const QList<int>& dialogUnits);
    QList<int> TabStopPixels() const;

    // The device tag of a line; none for a line that shows no device or a row out of range.
    std::optional<int> DeviceTagAt(int row) const;
    std::optional<int> SelectedDeviceTag() const;
    // Where each tab-separated field of a line starts, in viewport coordinates.
    QList<int> FieldStarts(int row) const;
    // Width of a line as drawn, tabs expanded.
    int LineWidth(int row) const;

    static constexpr int DEVICE_TAG_ROLE = Qt::UserRole + 1;

private:
    void SetMaxExtent(int pixels);

    LogLineDelegate* m_delegate;
    int m_maxExtent = 0;  // the widest line since the last Reset, as drawn
    bool m_autoSelect = false;
};

}  // namespace quorvane
