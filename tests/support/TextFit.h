// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QStringList>
#include <QStyle>
#include <QWidget>

namespace quorvane::testing {

// Whether text, drawn as a label with these flags, stays inside rect; if not, why.
inline QString LabelTextMisfit(const QFont& font, const QRect& rect, int flags,
                               const QString& text) {
    const QRect needed = QFontMetrics(font).boundingRect(rect, flags, text);
    if (rect.contains(needed)) return {};
    return QStringLiteral("'%1' needs %2x%3 at %4,%5 in %6x%7 at %8,%9")
        .arg(text)
        .arg(needed.width())
        .arg(needed.height())
        .arg(needed.x())
        .arg(needed.y())
        .arg(rect.width())
        .arg(rect.height())
        .arg(rect.x())
        .arg(rect.y());
}

inline int LabelFlags(const QLabel& label) {
    return static_cast<int>(label.alignment()) | (label.wordWrap() ? Qt::TextWordWrap : 0);
}

// Every label and button caption under root that does not fit its rectangle: a label's text
// must lie inside its contents rectangle, a button's caption inside the button less its margins.
inline QStringList TextsThatDoNotFit(const QWidget& root) {
    QStringList misfits;
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;
        const QString why = LabelTextMisfit(label->font(), label->contentsRect(),
                                            LabelFlags(*label), label->text());
        if (!why.isEmpty()) misfits << label->objectName() + ": " + why;
    }
    for (const QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
        const QFontMetrics metrics(button->font());
        QString caption = button->text();
        caption.remove(u'&');
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        const int frame =
            button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        const int width = metrics.horizontalAdvance(caption) + 2 * margin;
        const int height = metrics.height() + 2 * frame;
        if (width > button->width() || height > button->height()) {
            misfits << QStringLiteral("%1: '%2' needs %3x%4 in %5x%6")
                           .arg(button->objectName(), caption)
                           .arg(width)
                           .arg(height)
                           .arg(button->width())
                           .arg(button->height());
        }
    }
    return misfits;
}

}  // namespace quorvane::testing
