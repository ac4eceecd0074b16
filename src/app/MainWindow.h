// SPDX-License-Identifier: MIT
#pragma once

#include <QTimer>
#include <functional>
#include <optional>

#include "app/BoardActions.h"
#include "app/ListFile.h"
#include "app/ScanWorker.h"
#include "app/TerminalWindow.h"
#include "core/discovery/BoardTable.h"
#include "core/discovery/ScanTarget.h"
#include "core/log/LogWriter.h"
#include "dialogs/SkinDialog.h"

class QAction;
class QModelIndex;
class QLabel;
class QMenu;
class QDialog;

namespace quorvane {

class DialogNotice;
class LogListBox;
class NetworkMenu;
class ShadeButton;
class UserNotice;

// What the main window works with, given by the program or by a test.
struct DiscoveryServices {
    ScanToolsFactory scanTools;
    ScanOptions scanOptions;
    // How the scan's reports reach the window; tests give a fake clock.
    DeliveryPacing delivery;
    // The computer's interfaces, read at each Scan: the requests then go through every interface
    // (or the ones chosen) by PlanTargets. When not set, scanOptions.targets go as they are.
    std::function<std::optional<std::vector<NetworkInterface>>()> listInterfaces;
    // Where a scan looks: interfaces by name (none: all) and addresses (none: 255.255.255.255).
    // Named interfaces and an address come from the command line; without either, the choice
    // last made in the context menu, kept in settingsFile (the user's settings when empty).
    TargetChoice targetChoice;
    QString settingsFile;
    // Whether the computer has an adapter a scan can go out on.
    std::function<bool()> adaptersUsable;
    UserNotice* notice = nullptr;  // outlives the window
    // Every way of closing the window pauses this long, measured on closingClock (the steady
    // clock when null), with the status line shown and the window painting; the worker is
    // stopped and joined within the pause.
    int closingPauseMs = 2000;
    Clock* closingClock = nullptr;  // outlives the window
    // The Information and Configure clicks: the boxes of the device dialogs, a fresh socket for
    // each configuration command, the pause before the rescan and how dialogs run modally
    // (QDialog::exec when not set).
    DialogNotice* dialogNotice = nullptr;  // outlives the window
    std::function<std::unique_ptr<UdpTransport>()> configTransport;
    // The address probe before Configure sends a new address; unset: no probe.
    std::function<std::shared_ptr<AddressProber>()> makeProber;
    int rescanDelayMs = BoardActions::RESCAN_DELAY_MS;
    std::function<int(QDialog&)> runModal;
    // Where "Save list..." writes the last scan's boards (AskForListFile when not set).
    std::function<std::optional<ListFile>(QWidget*)> chooseListFile;
    // Ends the process with exitCode once the user has been told that a log line of negative
    // level asks for it; the application object installs std::exit.
    std::function<void(int exitCode)> endProgram;
    // The windows "Open terminal..." opens on a board's TCP port.
    TerminalOptions terminal;
};

// The main window: the activity log, the status line and the Scan, Information, Configure and
// Exit buttons. Scan runs the discovery on a worker thread; every way of closing the window
// stops that worker and pauses, without blocking the event loop, before the window goes.
class MainWindow : public SkinDialog {
    Q_OBJECT

public:
    explicit MainWindow(DiscoveryServices services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up steps before the window is shown. False when the window cannot run: the
    // user has been told and the window closes through the Exit path (see IsClosed).
    bool InitDialog();

    // The device the selected line shows, after a scan that found devices; nothing for an error
    // line, no selection or during a scan.
    std::optional<BoardRecord> SelectedRecord();
    // The board the selected line shows, as the table of the last scan holds it.
    const BoardEntry* SelectedBoard();
    // The boards of the last scan, one entry per board; emptied when the window closes.
    const BoardTable& Boards() const { return m_boards; }
    // The requests of the next scan; empty with a line in the log when the choice cannot be
    // honoured.
    std::vector<ScanTarget> PlanScan();
    LogWriter& ActivityLog() { return *m_log; }
    bool IsQuitting() const { return m_quit; }
    // Once the closing pause is over and the dialog has ended.
    bool IsClosed() const { return m_closed; }
    bool IsScanning() const { return m_worker.IsRunning(); }

    static constexpr LogLevel LOG_LEVEL = LogLevel::Shown;

    // What a scan that listed this many boards announces: "3 boards found", "No devices found".
    static QString ScanOutcomeText(int boards);

public slots:
    void OnScan();
    void OnInformation();
    void OnConfigure();
    void OnAbout();
    // Every setting of the selected board, where it was heard and its warnings, in a box.
    void OnDetails();
    // A terminal window of its own on the selected board's TCP port.
    void OnOpenTerminal();
    // Saves the boards of the last finished scan as CSV or JSON, in a file the user chooses.
    void OnSaveList();
    // Exit, and the Enter key: the Exit button is the default button.
    void accept() override;
    // The Escape key and the window system's close.
    void reject() override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private slots:
    void OnSelChangeLog();
    void OnScanLog(quorvane::LogLevel level, const QString& text);
    void OnScanBoards(const std::vector<quorvane::FoundBoard>& devices);
    void OnScanFinished(const quorvane::ScanResult& result);
    void WaitOutClosingPause();

private:
    // Applying: a configuration was sent and the rescan waits for the board to take it.
    enum class Phase { Ready, Scanning, Applying, SetupFailed };

    void CreateControls();
    void CreateMenus();
    // What a board's line says beyond its text (see LogLineModel::BoardTexts).
    QString BoardText(int board, int role) const;
    // Marks the line of each variant of an ambiguous MAC with the conflict.
    void MarkAmbiguousBoards();
    // The board line a context-menu event is about: the one under the pointer, or the current
    // line for the keyboard's menu key in the list; -1 for none.
    int BoardRowOf(const QContextMenuEvent& event) const;
    void UpdateButtons();
    void ShowStatus(const QString& text);
    // Tells assistive technology the status: the status line's accessible name and its event.
    void Announce(const QString& text);
    void BeginClosing(int result);
    Clock& ClosingClock();
    void FinishClosing();
    void TerminateAtLogRequest(int exitCode);

    DiscoveryServices m_services;
    // The boards of the last scan, one entry per board (per variant of an ambiguous MAC), in the
    // order first heard; a line's device tag is its entry's index.
    BoardTable m_boards;
    std::vector<NetworkInterface> m_interfaces;              // as the last scan found them
    std::vector<ScanTarget> m_scanTargets;                   // the last scan's requests
    std::optional<std::vector<ScanTarget>> m_rescanTargets;  // the rescan after a configuration
    std::vector<int> m_lineOfBoard;                          // each entry's line in the log

    QLabel* m_statusLine = nullptr;
    LogListBox* m_logList = nullptr;
    ShadeButton* m_scanButton = nullptr;
    ShadeButton* m_exitButton = nullptr;
    ShadeButton* m_configureButton = nullptr;
    ShadeButton* m_informationButton = nullptr;
    QAction* m_aboutAction = nullptr;
    QAction* m_saveListAction = nullptr;
    QAction* m_detailsAction = nullptr;
    QAction* m_terminalAction = nullptr;
    QMenu* m_systemMenu = nullptr;
    NetworkMenu* m_networkMenu = nullptr;
    std::unique_ptr<LogWriter> m_log;
    std::unique_ptr<BoardActions> m_boardActions;

    Phase m_phase = Phase::Ready;
    bool m_scanFinished = false;  // the list holds what a scan found
    bool m_quit = false;
    bool m_closed = false;
    int m_closeResult = Accepted;
    SteadyClock m_steadyClock;
    TimePoint m_closingStart{};
    QTimer m_closingTimer;
    QTimer m_rescanTimer;
    // Last, so that it goes first: the worker is stopped before anything it reports to.
    ScanWorker m_worker;
};

}  // namespace quorvane
