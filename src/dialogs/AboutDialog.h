// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

namespace quorvane {

// The About box: a plain dialog with the usual caption and frame, naming the program and its
// version. Built for each showing and run modally.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);

    static constexpr const char* CAPTION = "About ZAQ Ethernet Discovery Tool";
    // The product's name and "v" with the version's major and minor numbers.
    static QString ProductText();
    static constexpr const char* LEGAL_NOTICE =
        "Copyright (C) 2026 The Quorvane developers.\n"
        "MIT licence; provided without warranty.";
};

}  // namespace quorvane
