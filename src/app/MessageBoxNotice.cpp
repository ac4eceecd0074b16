// SPDX-License-Identifier: MIT
#include "app/MessageBoxNotice.h"

#include <QApplication>

namespace quorvane {

void MessageBoxNotice::Warn(QWidget* owner, const QString& text) {
    Show(owner, QMessageBox::Warning, text);
}

void MessageBoxNotice::Tell(QWidget* owner, const QString& text) {
    Show(owner, QMessageBox::NoIcon, text);
}

void MessageBoxNotice::Show(QWidget* owner, QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::Ok, owner);
    box.setObjectName("noticeBox");
    box.exec();
}

}  // namespace quorvane
