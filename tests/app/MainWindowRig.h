// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <cerrno>
#include <functional>
#include <memory>

#include "app/LogListBox.h"
#include "app/MainWindow.h"
#include "support/Board.h"
#include "support/FakeClock.h"
#include "support/FakeScanTools.h"
#include "support/FakeTransport.h"
#include "support/RecordingNotice.h"

namespace quorvane::testing {

// A main window on fake tools, started and shown as the program starts it. Its device dialogs
// run modally for real; answer plays the user at each one (by default it presses Escape), and
// a dialog it leaves open is closed and counted in dialogsLeftOpen.
class MainWindowRig {
public:
    FakeScanTools tools;
    RecordingNotice notice;  // the window's boxes and the device dialogs'
    FakeClock configClock;
    FakeClock closingClock;  // the closing pause's
    std::unique_ptr<MainWindow> window;
    QStringList dialogsRun;
    int dialogsLeftOpen = 0;
    std::function<void(QDialog&)> answer = [](QDialog& dialog) { Press(dialog, Qt::Key_Escape); };

    // Scans that find these boards (and one error line after them when errorLine).
    void FindBoards(std::vector<Board> boards, bool errorLine = false) {
        tools.script = [boards, errorLine](FakeTransport& t) {
            int at = 100;
            for (const Board& board : boards) t.AddReply(Duration{at += 100}, board.Wire());
            if (errorLine) t.AddError(Duration{at + 100}, EIO);
        };
    }

    bool Start() {
        DiscoveryServices services;
        services.scanTools = tools.Factory();
        services.scanOptions.targets = {ScanTarget{{0xC0A800FFu, ENET_UDP_PORT}, 0, ""}};
        services.adaptersUsable = [] { return true; };
        services.notice = &notice;
        services.closingClock = &closingClock;
        services.dialogNotice = &notice;
        services.configTransport = [this] { return std::make_unique<FakeTransport>(configClock); };
        services.rescanDelayMs = 50;
        services.runModal = [this](QDialog& dialog) { return RunModal(dialog); };
        window = std::make_unique<MainWindow>(std::move(services));
        if (!window->InitDialog()) return false;
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }

    // Waits for the running scan to end.
    bool ScanEnds() const {
        return QTest::qWaitFor([this] { return !window->IsScanning(); }, 5000);
    }

    // Lets the closing pause pass and waits for the window to go.
    bool Closes() {
        closingClock.Advance(Duration{2000});
        return QTest::qWaitFor([this] { return !window->isVisible(); });
    }

    // The window system hands the activation back to the window once a dialog has closed;
    // offscreen and without a window manager the test does.
    bool Reactivate() const {
        window->activateWindow();
        return QTest::qWaitFor([this] { return QApplication::activeWindow() == window.get(); });
    }

    QPushButton* Button(const char* name) const { return window->findChild<QPushButton*>(name); }
    LogListBox* Log() const { return window->findChild<LogListBox*>("ctlLog"); }

    // A key as the keyboard gives it: to the widget with the focus.
    static void Press(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target != nullptr ? target : &window, key, modifiers);
    }

private:
    int RunModal(QDialog& dialog) {
        dialogsRun << dialog.objectName();
        QTimer::singleShot(0, &dialog, [this, &dialog] {
            dialog.activateWindow();
            // A transient dialog counts as active while its owner is, so qWaitForWindowActive
            // does not wait for the keyboard to reach it.
            if (QTest::qWaitFor([&dialog] { return QApplication::activeWindow() == &dialog; })) {
                answer(dialog);
            }
            if (dialog.isVisible()) {
                ++dialogsLeftOpen;
                dialog.reject();
            }
        });
        return dialog.exec();
    }
};

}  // namespace quorvane::testing
