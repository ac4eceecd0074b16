// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QWidget;

namespace quorvane {

// Whether a window shows where its keyboard focus is. The cues stay hidden for a user of the
// mouse and show once the keyboard moves about the window (Tab, an arrow key, an Alt
// combination), until the mouse is pressed in it again; a dialog shown over another window
// starts as that window is. The window's Qt::WA_KeyboardFocusChange holds the state, so that the
// style's own focus drawing follows it as well as the controls that draw themselves.
class KeyboardCues : public QObject {
    Q_OBJECT

public:
    // Watches window's input; owned by window.
    explicit KeyboardCues(QWidget* window);
    ~KeyboardCues() override;

    static bool Shown(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetShown(bool shown);

    QWidget* m_window;
};

}  // namespace quorvane
