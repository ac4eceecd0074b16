// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QWidget;

namespace quorvane {

// Messages for the user that wait for an OK. The program shows message boxes titled with the
// application name; tests record what would have been shown.
class UserNotice {
public:
    virtual ~UserNotice() = default;
    // A failure or refusal: exclamation icon, OK only.
    virtual void Warn(QWidget* owner, const QString& text) = 0;
    // A plain message: no icon, OK only.
    virtual void Tell(QWidget* owner, const QString& text) = 0;
    // The same with an empty caption in place of the application name.
    virtual void TellWithoutCaption(QWidget* owner, const QString& text) = 0;
};

}  // namespace quorvane
