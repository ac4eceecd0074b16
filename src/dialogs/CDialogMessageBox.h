// SPDX-License-Identifier: MIT
#pragma once

#include "CDialogNotice.h"

namespace quorvane {

// The device dialogs' messages as modal message boxes with an OK button.
class CDialogMessageBox final : public CDialogNotice {
public:
    void Show(QWidget* owner, Icon icon, const QString& caption, const QString& text) override;
};

}  // namespace quorvane
