// SPDX-License-Identifier: MIT
#include "app/LogLineDelegate.h"

#include <QApplication>
#include <QModelIndex>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "app/LogLineModel.h"

namespace quorvane {

namespace {

// One unwrapped line of text laid out with the given option.
class SingleLine {
public:
    SingleLine(const QString& text, const QFont& font, const QTextOption& option)
        : m_layout(text, font) {
        m_layout.setTextOption(option);
        m_layout.beginLayout();
        m_line = m_layout.createLine();
        if (m_line.isValid()) m_line.setLineWidth(1e6);  // no wrapping: one line, however long
        m_layout.endLayout();
    }
    QTextLayout& Layout() { return m_layout; }
    qreal Width() const { return m_line.isValid() ? m_line.naturalTextWidth() : 0; }
    qreal Height() const { return m_line.isValid() ? m_line.height() : 0; }
    qreal X(int position) const { return m_line.isValid() ? m_line.cursorToX(position) : 0; }

private:
    QTextLayout m_layout;
    QTextLine m_line;
};

}  // namespace

LogLineDelegate::LogLineDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void LogLineDelegate::SetTabStops(const QList<int>& pixels) { m_tabStops = pixels; }

QTextOption LogLineDelegate::LineOption() const {
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    QList<qreal> stops;
    for (int stop : m_tabStops) stops.append(stop);
    option.setTabArray(stops);
    return option;
}

int LogLineDelegate::LineWidth(const QString& text, const QFont& font) const {
    SingleLine line(text, font, LineOption());
    return static_cast<int>(std::ceil(line.Width()));
}

const std::array<qreal, 256>& LogLineDelegate::Advances(const QFont& font) const {
    // Compared as fonts, not by their key: the key is a string built anew on every call.
    if (!m_advancesValid || font != m_advancesFont) {
        const QFontMetricsF metrics(font);
        for (int c = 0; c < 256; ++c) m_advances[c] = metrics.horizontalAdvance(QChar(c));
        m_advancesFont = font;
        m_advancesValid = true;
    }
    return m_advances;
}

std::optional<LogLineDelegate::LastField> LogLineDelegate::Estimate(const QString& text,
                                                                    const QFont& font) const {
    const std::array<qreal, 256>& advances = Advances(font);
    LastField last;
    qreal field = 0;  // the widest the current field can draw
    bool empty = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\t') {
            if (c.unicode() > 0xFF) return std::nullopt;
            field += advances[c.unicode()];
            empty = false;
            continue;
        }
        // A tab takes the text to the first stop after the field's end; that stop must be the
        // same wherever within the slack the end falls.
        const qreal low = empty ? last.start : last.start + field - SLACK;
        const qreal high = empty ? last.start : last.start + field + SLACK;
        const auto after = [this](qreal at) {
            return std::find_if(m_tabStops.begin(), m_tabStops.end(),
                                [at](int stop) { return stop > at; });
        };
        const auto next = after(high);
        if (next == m_tabStops.end() || after(low) != next) return std::nullopt;
        last.start = *next;
        last.from = i + 1;
        field = 0;
        empty = true;
    }
    last.advance = field;
    return last;
}

bool LogLineDelegate::SurelyFits(const QString& text, const QFont& font, int pixels) const {
    const std::optional<LastField> last = Estimate(text, font);
    return last && last->start + last->advance + SLACK <= pixels;
}

int LogLineDelegate::QuickLineWidth(const QString& text, const QFont& font) const {
    // With every stop certain, the line ends where its last field does: the tabs part the text
    // into runs shaped apart, so that field's width, its last glyph's overhang included, is its
    // own.
    const std::optional<LastField> last = Estimate(text, font);
    if (!last) return LineWidth(text, font);
    const SingleLine alone(text.mid(last->from), font, LineOption());
    return static_cast<int>(std::ceil(last->start + alone.Width()));
}

QList<int> LogLineDelegate::FieldStarts(const QString& text, const QFont& font) const {
    SingleLine line(text, font, LineOption());
    QList<int> starts{0};
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\t') continue;
        // Runs of tabs make one separator; the field starts after the last of them.
        if (i + 1 < text.size() && text[i + 1] == u'\t') continue;
        starts.append(static_cast<int>(std::lround(line.X(static_cast<int>(i + 1)))));
    }
    return starts;
}

void LogLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    QString text = item.text;
    item.text.clear();
    // A board with warnings: the mark stands in the empty field after the type label, where it
    // moves no column; the line itself stays as the scan made it.
    if (index.data(LogLineModel::WARNING_MARK_ROLE).toBool()) {
        const qsizetype tab = text.indexOf(u'\t');
        if (tab >= 0 && text.mid(tab + 1, 1) == u"\t") {
            text.insert(tab + 1, QString::fromLatin1(WARNING_MARK));
        }
    }
    QStyle* style = item.widget != nullptr ? item.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);

    SingleLine line(text, item.font, LineOption());
    const QPalette::ColorGroup group =
        (item.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    painter->save();
    painter->setPen(item.palette.color(
        group, (item.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    const qreal top = item.rect.top() + (item.rect.height() - line.Height()) / 2;
    line.Layout().draw(painter, QPointF(item.rect.left() + TEXT_MARGIN, top));
    painter->restore();
}

QSize LogLineDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    (void)index;
    const QFontMetrics metrics(option.font);
    return QSize(m_lineWidth + 2 * TEXT_MARGIN, metrics.height() + 2);
}

}  // namespace quorvane
