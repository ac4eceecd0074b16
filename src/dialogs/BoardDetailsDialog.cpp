// SPDX-License-Identifier: MIT
#include "dialogs/BoardDetailsDialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "skin/KeyboardCues.h"

namespace quorvane {

// Builds the whole dialog in its constructor: a read-only text box whose smallest size is worked
// out from the text, and an OK button below it that accepts the dialog. The text goes straight
// into the box and no second copy is kept, so Text() reads it back from there.
BoardDetailsDialog::BoardDetailsDialog(const QString& text, QWidget* parent)
    : QDialog(parent), m_text(new QPlainTextEdit(this)) {
    setObjectName("detailsDlg");
    setWindowTitle(QString::fromLatin1(CAPTION));
    new KeyboardCues(this);

    m_text->setObjectName("ctlDetails");
    m_text->setAccessibleName(QString::fromLatin1(CAPTION));
    m_text->setReadOnly(true);
    // Labels and values line up in columns, as on a terminal; a long warning wraps at the box's
    // width of WRAP_COLUMNS characters.
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_text->setPlainText(text);
    const QFontMetrics metrics(m_text->font());
    const int column = metrics.horizontalAdvance(u'M');
    int longest = 0;
    int rows = 0;
    for (const QString& line : text.split(u'\n')) {
        longest = std::max(longest, int(line.size()));
        // Rounds up to whole rows: 80 characters take one row, 81 take two, and an empty line,
        // which would come to 0, still counts as one.
        rows += std::max(1, int((line.size() + WRAP_COLUMNS - 1) / WRAP_COLUMNS));
    }
    const int frame = 2 * (m_text->frameWidth() + int(m_text->document()->documentMargin())) + 4;
    // The width stops at WRAP_COLUMNS characters, so a longer line wraps and adds height instead.
    m_text->setMinimumSize(std::min(longest, WRAP_COLUMNS) * column + frame,
                           rows * metrics.lineSpacing() + frame);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(buttons);
    // Starts the keyboard on OK, not in the text box, which comes earlier in the tab order.
    ok->setFocus();
}

QString BoardDetailsDialog::Text() const { return m_text->toPlainText(); }

}  // namespace quorvane
