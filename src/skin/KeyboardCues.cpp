// SPDX-License-Identifier: MIT
#include "skin/KeyboardCues.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace quorvane {

namespace {

// The keys with which the keyboard moves about a dialog.
bool Navigates(const QKeyEvent& key) {
    switch (key.key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            return true;
        case Qt::Key_Alt:
            return false;
        default:
            // A mnemonic.
            return (key.modifiers() & Qt::AltModifier) != 0;
    }
}

}  // namespace

KeyboardCues::KeyboardCues(QWidget* window) : QObject(window), m_window(window) {
    // A press on any control of the window counts, and controls come and go: watch them all.
    QCoreApplication::instance()->installEventFilter(this);
}

KeyboardCues::~KeyboardCues() {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
}

bool KeyboardCues::Shown(const QWidget* widget) {
    return widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void KeyboardCues::SetShown(bool shown) {
    if (m_window->testAttribute(Qt::WA_KeyboardFocusChange) == shown) return;
    m_window->setAttribute(Qt::WA_KeyboardFocusChange, shown);
    if (QWidget* focus = m_window->focusWidget()) focus->update();
}

bool KeyboardCues::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // A key that triggers a shortcut (a mnemonic) comes only as ShortcutOverride.
    const bool key = type == QEvent::KeyPress || type == QEvent::ShortcutOverride;
    if (!key && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::Show) {
        return false;
    }
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (type == QEvent::Show) {
        QWidget* owner = m_window->parentWidget();
        if (widget == m_window && owner != nullptr) SetShown(Shown(owner));
        return false;
    }
    if (widget->window() != m_window) return false;
    if (key) {
        if (Navigates(*static_cast<QKeyEvent*>(event))) SetShown(true);
    } else {
        SetShown(false);
    }
    return false;
}

}  // namespace quorvane
