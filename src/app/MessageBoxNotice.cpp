// SPDX-License-Identifier: MIT
#include "app/MessageBoxNotice.h"

#include <QApplication>

namespace quorvane {

// Puts each notice in a modal message box with a single OK button. The public methods differ only
// in icon and caption; all go through Show, which builds the box on the stack and blocks until the
// user closes it.
void MessageBoxNotice::Warn(QWidget* owner, const QString& text) {
    Show(owner, QMessageBox::Warning, QApplication::applicationName(), text);
}

void MessageBoxNotice::Tell(QWidget* owner, const QString& text) {
    Show(owner, QMessageBox::NoIcon, QApplication::applicationName(), text);
}

void MessageBoxNotice::TellWithoutCaption(QWidget* owner, const QString& text) {
    Show(owner, QMessageBox::NoIcon, QString::fromLatin1(EMPTY_CAPTION), text);
}

void MessageBoxNotice::Show(QWidget* owner, QMessageBox::Icon icon, const QString& caption,
                            const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    box.setObjectName("noticeBox");
    box.exec();
}

}  // namespace quorvane
