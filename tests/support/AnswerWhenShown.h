// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>

namespace quorvane::testing {

// Answers every window of type T (a message box, a dialog, a popup menu) that is shown while it
// lives, as the user would: answer runs once per showing, from inside the event loop that the
// window's exec() runs. A filter on the application's Show events sees the window come; the
// answer waits for the next turn of the event loop, because a window closed during its own Show
// would leave exec() waiting for ever.
template <typename T>
class AnswerWhenShown final : public QObject {
public:
    explicit AnswerWhenShown(std::function<void(T&)> answer) : m_answer(std::move(answer)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~AnswerWhenShown() override { QCoreApplication::instance()->removeEventFilter(this); }
    AnswerWhenShown(const AnswerWhenShown&) = delete;
    AnswerWhenShown& operator=(const AnswerWhenShown&) = delete;

    // How many showings have been answered.
    int Answered() const { return m_answered; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !event->spontaneous()) {
            T* window = qobject_cast<T*>(watched);
            if (window != nullptr && window->isWindow()) {
                QTimer::singleShot(0, this, [this, shown = QPointer<T>(window)] {
                    if (shown.isNull() || !shown->isVisible()) return;
                    ++m_answered;
                    m_answer(*shown);
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(T&)> m_answer;
    int m_answered = 0;
};

}  // namespace quorvane::testing
