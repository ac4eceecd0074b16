// SPDX-License-Identifier: MIT
#include "app/LogLineModel.h"

#include <iterator>

namespace quorvane {

// Stores the log's lines in a vector and serves them to views by row and role. Append, Clear and
// SetText pair each change with the model signals that keep attached views in step. Tooltips,
// accessible texts and the warning mark are not stored: data asks m_boardTexts for them at each
// read, passing the line's tag.
LogLineModel::LogLineModel(QObject* parent) : QAbstractListModel(parent) {}

int LogLineModel::Append(std::vector<LogLine> lines) {
    const int first = Count();
    // An empty batch has no valid row range to announce, so it must stop here.
    if (lines.empty()) return first;
    // The last row is inclusive: 3 lines added to 10 are announced as rows 10 to 12.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(lines.size()) - 1);
    m_lines.insert(m_lines.end(), std::make_move_iterator(lines.begin()),
                   std::make_move_iterator(lines.end()));
    endInsertRows();
    return first;
}

void LogLineModel::Clear() {
    beginResetModel();
    m_lines.clear();
    // clear alone keeps the vector's capacity; this asks for the memory back.
    m_lines.shrink_to_fit();
    endResetModel();
}

void LogLineModel::SetText(int row, const QString& text) {
    if (row < 0 || row >= Count()) return;
    m_lines[static_cast<std::size_t>(row)].text = text;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed);
}

const LogLine* LogLineModel::At(int row) const {
    if (row < 0 || row >= Count()) return nullptr;
    return &m_lines[static_cast<std::size_t>(row)];
}

int LogLineModel::rowCount(const QModelIndex& parent) const {
    // Rows of a flat list have no children.
    return parent.isValid() ? 0 : Count();
}

QVariant LogLineModel::data(const QModelIndex& index, int role) const {
    const LogLine* line = index.isValid() ? At(index.row()) : nullptr;
    if (line == nullptr) return {};
    switch (role) {
        case Qt::DisplayRole:
            return line->text;
        case DEVICE_TAG_ROLE:
            return line->board ? QVariant(*line->board) : QVariant();
        case Qt::AccessibleTextRole:
        case Qt::ToolTipRole:
        case Qt::AccessibleDescriptionRole:
            if (line->board && m_boardTexts) {
                const QString text = m_boardTexts(*line->board, role);
                if (!text.isEmpty()) return text;
            }
            return {};
        case WARNING_MARK_ROLE:
            return line->board && m_boardTexts && !m_boardTexts(*line->board, role).isEmpty();
        default:
            return {};
    }
}

}  // namespace quorvane
