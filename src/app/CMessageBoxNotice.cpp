// SPDX-License-Identifier: MIT
#include "CMessageBoxNotice.h"

#include <QApplication>

namespace quorvane {

// Both calls end in Show and differ only in the icon, a warning sign or none. Its exec runs a
// nested event loop, so they return once the user closes the box.
void CMessageBoxNotice::Warn(QWidget* owner, const QString& text) {
    Show(owner, QMessageBox::Warning, text);
}

void CMessageBoxNotice::Tell(QWidget* owner, const QString& text) {
    Show(owner, QMessageBox::NoIcon, text);
}

void CMessageBoxNotice::Show(QWidget* owner, QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::Ok, owner);
    box.setObjectName("noticeBox");
    box.exec();
}

}  // namespace quorvane
