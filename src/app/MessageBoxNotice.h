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

    // What an empty caption is shown as: for a window whose title is empty, Qt's X11 platform
    // gives the application's name as the name window managers show (_NET_WM_NAME).
    static constexpr const char* EMPTY_CAPTION = " ";

private:
    static void Show(QWidget* owner, QMessageBox::Icon icon, const QString& caption,
                     const QString& text);
};

}  // namespace quorvane
