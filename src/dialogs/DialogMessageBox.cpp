// SPDX-License-Identifier: MIT
#include "dialogs/DialogMessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace quorvane {

// Shows a notice as a modal message box and returns once it is closed; Stop gets the critical
// icon, and the other value, Exclamation, gets the warning one.
void DialogMessageBox::Show(QWidget* owner, Icon icon, const QString& caption,
                            const QString& text) {
    const QMessageBox::Icon shown =
        icon == Icon::Stop ? QMessageBox::Critical : QMessageBox::Warning;
    QMessageBox box(shown, caption.isEmpty() ? QApplication::applicationName() : caption, text,
                    QMessageBox::Ok, owner);
    box.setObjectName("dialogNoticeBox");
    box.exec();
}

}  // namespace quorvane
