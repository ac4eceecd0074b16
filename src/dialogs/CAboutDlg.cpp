// SPDX-License-Identifier: MIT
#include "CAboutDlg.h"

#include <QLabel>
#include <QPushButton>

#include "CAppResources.h"
#include "CDialogUnits.h"

namespace quorvane {

// Lays out a small dialog of fixed size: an icon, two texts and an OK button that accepts it.
// Positions are given in dialog units and converted by CDialogUnits; there is no layout manager,
// so the children stay where they are put.
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromLatin1(CAPTION));
    setFont(CDialogUnits::Font());
    setFixedSize(CDialogUnits::Size(253, 60));

    auto* icon = new QLabel(this);
    icon->setObjectName("aboutIcon");
    // An icon control takes the icon's own size at the template's position.
    const QSize iconSize(32, 32);
    // Only the corner of this rectangle is used; its 20 by 20 units give way to 32 by 32 pixels,
    // the size asked of the pixmap.
    icon->setGeometry(QRect(CDialogUnits::Rect(11, 17, 20, 20).topLeft(), iconSize));
    icon->setPixmap(CAppResources::ProgramIcon().pixmap(iconSize));

    auto* product = new QLabel(QString::fromLatin1(PRODUCT_TEXT), this);
    product->setObjectName("aboutProduct");
    product->setGeometry(CDialogUnits::Rect(40, 10, 119, 19));
    // A QLabel otherwise guesses the format and could read markup in the text.
    product->setTextFormat(Qt::PlainText);
    product->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    product->setWordWrap(true);

    auto* notice = new QLabel(QString::fromLatin1(LEGAL_NOTICE), this);
    notice->setObjectName("aboutNotice");
    notice->setGeometry(CDialogUnits::Rect(40, 29, 165, 24));
    notice->setTextFormat(Qt::PlainText);
    notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    notice->setWordWrap(true);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("aboutOk");
    ok->setGeometry(CDialogUnits::Rect(196, 7, 50, 14));
    ok->setDefault(true);
    ok->setFocus();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace quorvane
