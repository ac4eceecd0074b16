// SPDX-License-Identifier: MIT
#pragma once

#include <QMessageBox>

#include "CUserNotice.h"

namespace quorvane {

// Modal message boxes owned by the given window and titled with the application name.
class CMessageBoxNotice final : public CUserNotice {
public:
    void Warn(QWidget* owner, const QString& text) override;
    void Tell(QWidget* owner, const QString& text) override;

private:
    static void Show(QWidget* owner, QMessageBox::Icon icon, const QString& text);
};

}  // namespace quorvane
