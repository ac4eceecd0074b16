// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace quorvane {

// One line of the activity log: its text and, for a line that shows a device, the device's tag.
struct LogLine {
    QString text;
    std::optional<int> board;
};

// The activity log's lines. A batch of lines is one insertion, so that the view lays itself out
// once per batch rather than once per line.
class LogLineModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit LogLineModel(QObject* parent = nullptr);

    static constexpr int DEVICE_TAG_ROLE = Qt::UserRole + 1;

    // Appends the lines in order; returns the row of the first.
    int Append(std::vector<LogLine> lines);
    void Clear();
    // Replaces the text of one line, keeping its tag.
    void SetText(int row, const QString& text);

    const LogLine* At(int row) const;
    int Count() const { return static_cast<int>(m_lines.size()); }

    // How a device line reads to a screen reader; asked only when one reads it.
    using Describer = std::function<std::optional<QString>(const QString& line)>;
    void SetDescriber(Describer describer) { m_describe = std::move(describer); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<LogLine> m_lines;
    Describer m_describe;
};

}  // namespace quorvane
