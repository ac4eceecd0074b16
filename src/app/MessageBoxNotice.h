// SPDX-License-Identifier: MIT
#pragma once

#include <QMessageBox>

#include "app/UserNotice.h"

namespace quorvane {

// Modal message boxes owned by the given window and titled with the application name.
class MessageBoxNotice final : public UserNotice {
public:
    void Warn(QWidget* owner, const QString& text) override;
    void Tell(QWidget* owner, const QString& text) override;

private:
    static void Show(QWidget* owner, QMessageBox::Icon icon, const QString& text);
};

}  // namespace quorvane
