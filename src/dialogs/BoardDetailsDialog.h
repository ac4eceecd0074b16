// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace quorvane {

// The "Details..." box of a board's line: a plain dialog with the usual caption and frame that
// shows, read-only and selectable, every setting the board reported, the address its reply came
// from, the interfaces it was heard on and its warnings, as the command line's info prints them.
// Built for each showing and run modally.
class BoardDetailsDialog : public QDialog {
    Q_OBJECT

public:
    BoardDetailsDialog(const QString& text, QWidget* parent = nullptr);

    QString Text() const;

    static constexpr const char* CAPTION = "Board Details";
    static constexpr int WRAP_COLUMNS = 80;

private:
    QPlainTextEdit* m_text;
};

}  // namespace quorvane
