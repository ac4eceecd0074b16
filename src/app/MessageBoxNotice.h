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
    void TellWithoutCaption(QWidget* owner, const QString& text) override;

    // What an empty caption is shown as: the window system replaces a title that is empty by
    // the application's name.
    static constexpr const char* EMPTY_CAPTION = " ";

private:
    static void Show(QWidget* owner, QMessageBox::Icon icon, const QString& caption,
                     const QString& text);
};

}  // namespace quorvane
