// SPDX-License-Identifier: MIT
#pragma once

#include "dialogs/DialogNotice.h"

namespace quorvane {

// The device dialogs' messages as modal message boxes with an OK button.
class DialogMessageBox final : public DialogNotice {
public:
    void Show(QWidget* owner, Icon icon, const QString& caption, const QString& text) override;
};

}  // namespace quorvane
