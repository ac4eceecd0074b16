// SPDX-License-Identifier: MIT
#include "dialogs/AboutDialog.h"

#include <QLabel>
#include <QPushButton>

#include "core/Version.h"
#include "dialogs/DialogUnits.h"
#include "skin/AppResources.h"
#include "skin/KeyboardCues.h"

namespace quorvane {

// Builds a fixed-size about box with an icon, the product name and version, a legal notice and an
// OK button. The constructor does all the work: each widget is a child of the dialog, which
// deletes it, and is placed at coordinates converted from dialog units.
QString AboutDialog::ProductText() {
    return QStringLiteral("ZAQ Ethernet Interface Utility v") + QString::fromLatin1(VERSION_SHORT);
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromLatin1(CAPTION));
    // The labels and the button inherit this font from the dialog.
    setFont(DialogUnits::Font());
    new KeyboardCues(this);
    setFixedSize(DialogUnits::Size(253, 60));

    auto* icon = new QLabel(this);
    icon->setObjectName("aboutIcon");
    icon->setAccessibleName(QStringLiteral("Quorvane icon"));
    // The icon keeps its own size; only its position is in dialog units.
    const QSize iconSize(32, 32);
    icon->setGeometry(QRect(DialogUnits::Rect(11, 17, 20, 20).topLeft(), iconSize));
    icon->setPixmap(AppResources::ProgramIcon().pixmap(iconSize));

    auto* product = new QLabel(ProductText(), this);
    product->setObjectName("aboutProduct");
    product->setGeometry(DialogUnits::Rect(40, 10, 119, 19));
    // Without this QLabel guesses the format and could render text that looks like markup as rich
    // text.
    product->setTextFormat(Qt::PlainText);
    product->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    product->setWordWrap(true);

    auto* notice = new QLabel(QString::fromLatin1(LEGAL_NOTICE), this);
    notice->setObjectName("aboutNotice");
    notice->setGeometry(DialogUnits::Rect(40, 29, 165, 24));
    notice->setTextFormat(Qt::PlainText);
    notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    notice->setWordWrap(true);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("aboutOk");
    ok->setGeometry(DialogUnits::Rect(196, 7, 50, 14));
    // As the default button OK answers Enter, and with the focus set below it answers the space
    // bar too.
    ok->setDefault(true);
    ok->setFocus();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace quorvane
