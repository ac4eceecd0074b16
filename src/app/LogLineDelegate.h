// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QStyledItemDelegate>
#include <QTextOption>
#include <array>
#include <optional>

namespace quorvane {

// Draws a log line with its tabs expanded to the log's own tab stops (a plain list view expands
// them to its default stops), and sizes it to what it draws, so that the list's horizontal
// range covers its widest line.
class LogLineDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit LogLineDelegate(QObject* parent = nullptr);

    // Tab stops in pixels from the start of the text, ascending.
    void SetTabStops(const QList<int>& pixels);
    const QList<int>& TabStops() const { return m_tabStops; }

    // Space between the item's edge and its text.
    static constexpr int TEXT_MARGIN = 3;
    // Drawn in the empty field of a line whose board has warnings.
    static constexpr const char* WARNING_MARK = "(!)";

    // Width of the line as drawn, tabs expanded.
    int LineWidth(const QString& text, const QFont& font) const;
    // Whether the line surely draws no wider than pixels, judged from the advances of its
    // characters and the tab stops without laying it out: most lines of a long scan are no
    // wider than the widest before them, and only the others are measured. False when unsure.
    bool SurelyFits(const QString& text, const QFont& font, int pixels) const;
    // The same as LineWidth, laying out only the last field where the tab stops of the line
    // are certain (as SurelyFits judges them), and the whole line where they are not.
    int QuickLineWidth(const QString& text, const QFont& font) const;
    // Where each tab-separated field of the line starts, from the start of the text.
    QList<int> FieldStarts(const QString& text, const QFont& font) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // Every line is as wide as the widest one, which the list measures once per line it adds:
    // laying out each line's text again for every size the view asks would make a long scan's
    // list quadratic.
    void SetLineWidth(int pixels) { m_lineWidth = pixels; }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // Kerning may move a field by a fraction of a pixel either way.
    static constexpr qreal SLACK = 1.0;

    // Where the last tab-separated field starts (a tab stop, or 0), judged without laying the
    // line out, the sum of its characters' advances and its index in the text.
    struct LastField {
        qreal start = 0;
        qreal advance = 0;
        qsizetype from = 0;
    };
    // Nothing when a stop is uncertain: a field ends within SLACK of one or past the last, or
    // a character lies beyond Latin-1.
    std::optional<LastField> Estimate(const QString& text, const QFont& font) const;

    QTextOption LineOption() const;

    // The advance of each Latin-1 character in font, measured once per font.
    const std::array<qreal, 256>& Advances(const QFont& font) const;

    QList<int> m_tabStops;
    int m_lineWidth = 0;
    mutable QFont m_advancesFont;
    mutable bool m_advancesValid = false;
    mutable std::array<qreal, 256> m_advances{};
};

}  // namespace quorvane
