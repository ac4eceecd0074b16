// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QListWidget>

#include "protocol/LogWriter.h"

namespace quorvane {

class LogLineDelegate;

// The main window's list, which is both the list of devices found and the activity log. Each
// line carries the tag of the device it shows, or LOG_NO_DEVICE; lines are drawn with the log's
// own tab stops, and the horizontal range follows the widest line.
class LogListBox : public QListWidget, public LogTarget {
    Q_OBJECT

public:
    explicit LogListBox(QWidget* parent = nullptr);

    int AddString(std::string_view line, int deviceTag) override;
    // A negative index clears the selection.
    void SetCurSel(int index) override;
    void Terminate(int level) override;

    // Empties the list.
    void Reset();
    // Tab stops in dialog units.
    void SetTabStops(const QList<int>& dialogUnits);
    QList<int> TabStopPixels() const;

    // The device tag of a line; LOG_NO_DEVICE for a line that shows none or a row out of range.
    int DeviceTagAt(int row) const;
    int SelectedDeviceTag() const;
    // Where each tab-separated field of a line starts, in viewport coordinates.
    QList<int> FieldStarts(int row) const;
    // Width of a line as drawn, tabs expanded.
    int LineWidth(int row) const;

    static constexpr int DEVICE_TAG_ROLE = Qt::UserRole + 1;

private:
    void SetMaxExtent(int pixels);

    LogLineDelegate* m_delegate;
    int m_maxExtent = 0;  // the widest line since the last Reset, as drawn
};

}  // namespace quorvane
