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
    // True for a line whose board has warnings (BoardTexts gives it a text).
    static constexpr int WARNING_MARK_ROLE = Qt::UserRole + 2;

    // Appends the lines in order; returns the row of the first.
    int Append(std::vector<LogLine> lines);
    void Clear();
    // Replaces the text of one line, keeping its tag.
    void SetText(int row, const QString& text);

    const LogLine* At(int row) const;
    int Count() const { return static_cast<int>(m_lines.size()); }

    // What a device line says beyond its text, by the device's tag and the role asked for: the
    // line in words (Qt::AccessibleTextRole), where it was heard and its warnings
    // (Qt::ToolTipRole, Qt::AccessibleDescriptionRole), whether it has warnings
    // (WARNING_MARK_ROLE, any text for yes). Empty for nothing to say; asked only when a view or
    // a screen reader reads it.
    using BoardTexts = std::function<QString(int board, int role)>;
    void SetBoardTexts(BoardTexts texts) { m_boardTexts = std::move(texts); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<LogLine> m_lines;
    BoardTexts m_boardTexts;
};

}  // namespace quorvane
