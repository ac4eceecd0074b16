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

BoardDetailsDialog::BoardDetailsDialog(const QString& text, QWidget* parent)
    : QDialog(parent), m_text(new QPlainTextEdit(this)) {
    setObjectName("detailsDlg");
    setWindowTitle(QString::fromLatin1(CAPTION));
    new KeyboardCues(this);

    m_text->setObjectName("ctlDetails");
    m_text->setAccessibleName(QString::fromLatin1(CAPTION));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Labels and values line up in columns, as on a terminal.
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setPlainText(text);
    const QFontMetrics metrics(m_text->font());
    int widest = 0;
    const QStringList lines = text.split(u'\n');
    for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
    const int frame = 2 * (m_text->frameWidth() + m_text->document()->documentMargin()) + 4;
    m_text->setMinimumSize(widest + frame, metrics.lineSpacing() * int(lines.size()) + frame);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(buttons);
    ok->setFocus();
}

QString BoardDetailsDialog::Text() const { return m_text->toPlainText(); }

}  // namespace quorvane
