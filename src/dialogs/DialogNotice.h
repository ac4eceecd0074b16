// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QWidget;

namespace quorvane {

// Message boxes of the device dialogs and their actions: a refusal or an entry that cannot be
// taken, answered with OK. The program shows real boxes; tests record what would have been shown.
class DialogNotice {
public:
    enum class Icon { Stop, Exclamation };

    virtual ~DialogNotice() = default;
    // A modal box owned by owner; an empty caption stands for the application name.
    virtual void Show(QWidget* owner, Icon icon, const QString& caption, const QString& text) = 0;
};

}  // namespace quorvane
