// SPDX-License-Identifier: MIT
#include "app/MainWindow.h"

#include <QAccessible>
#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <utility>

#include "app/AppOptions.h"
#include "app/LogListBox.h"
#include "app/NetworkMenu.h"
#include "app/UserNotice.h"
#include "core/discovery/BoardLine.h"
#include "core/discovery/CommandRoute.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/DialogControls.h"
#include "dialogs/DialogNotice.h"
#include "dialogs/DialogUnits.h"
#include "skin/AppResources.h"
#include "skin/ButtonDressing.h"
#include "skin/ShadeButton.h"

namespace quorvane {

namespace {

const char* const ABOUT_ITEM = "&About ZAQ Ethernet Utility...";
const char* const SAVE_LIST_ITEM = "Save list...";
const char* const DETAILS_ITEM = "Details...";
const char* const TERMINAL_ITEM = "Open terminal...";
const char* const ADAPTER_ERROR = "Error obtaining network adapter information";
const char* const NO_DEVICES = "No devices found";
const char* const STATUS_SCANNING = "Scanning...";
const char* const AMBIGUOUS_CAPTION = "Ambiguous MAC Address";
// The %1 takes the conflict text AmbiguousMacText builds for the selected board; OnConfigure shows
// the result instead of opening the configuration dialog.
const char* const AMBIGUOUS_REFUSAL =
    "%1 (different settings or addresses).\nA configuration command names the board by its MAC "
    "address only, so every one of them would take the same settings. Disconnect all but one "
    "of them, or give each its own MAC address, and scan again.";
const char* const STATUS_QUITTING = "Quitting...";
const char* const STATUS_EXITING = "Status: Exiting program";

// The closing pause is measured on its clock at least this often.
constexpr Duration CLOSING_TICK{50};

// The log's tab stops, in dialog units: device lines stand under the column headings.
const QList<int> LOG_TAB_STOPS = {1, 45, 90, 140, 205, 230};

// The parent owns the button, so callers keep the pointer without deleting it. The rectangle is in
// pixels: callers convert their dialog units first. The id is kept as a dynamic property only, and
// no signal is connected here.
ShadeButton* AddButton(QWidget* parent, const char* name, const char* text, int id, QRect rect) {
    auto* button = new ShadeButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setProperty("controlId", id);
    button->setGeometry(rect);
    // The focused button is the default while it has the focus, Exit otherwise.
    button->setAutoDefault(true);
    return button;
}

}  // namespace

// The parameter is moved into m_services first, so the worker has to be built from the member and
// m_services has to stay declared before m_worker. Nothing scans yet: the constructor only wires
// the parts together, and InitDialog does the checks and the dressing.
MainWindow::MainWindow(DiscoveryServices services, QWidget* parent)
    : SkinDialog(parent, Qt::Window),
      m_services(std::move(services)),
      m_worker(m_services.scanTools, m_services.scanOptions, m_services.delivery) {
    setWindowTitle(QGuiApplication::applicationName());
    setWindowIcon(AppResources::ProgramIcon());
    resize(DialogUnits::Size(435, 241));
    CreateControls();
    CreateMenus();
    // The writer holds a reference to the list, so CreateControls has to run first. Everything
    // logged from here on becomes a line of that list.
    m_log = std::make_unique<LogWriter>(*m_logList,
                                        [this](int exitCode) { TerminateAtLogRequest(exitCode); });

    BoardActionServices actions;
    actions.makeTransport = m_services.configTransport;
    // The first configured target is read without a check, so scanOptions.targets has to hold at
    // least one entry, even when listInterfaces plans the scans.
    actions.target = m_services.scanOptions.targets.front().to;
    actions.log = [this](LogLevel level, const std::string& text) { m_log->Log(level, text); };
    actions.notice = m_services.dialogNotice;
    actions.runModal = m_services.runModal;
    actions.makeProber = m_services.makeProber;
    m_boardActions = std::make_unique<BoardActions>(std::move(actions), this);

    // The board is given time to apply its new settings; the event loop runs on meanwhile.
    m_rescanTimer.setSingleShot(true);
    // The delay is fixed here because OnConfigure starts the timer without an argument. On timeout
    // the rescan goes through OnScan, the same way as a click on Scan.
    m_rescanTimer.setInterval(m_services.rescanDelayMs);
    connect(&m_rescanTimer, &QTimer::timeout, this, &MainWindow::OnScan);

    // Single-shot, because WaitOutClosingPause works out the time left on each call and starts the
    // timer again itself.
    m_closingTimer.setSingleShot(true);
    connect(&m_closingTimer, &QTimer::timeout, this, &MainWindow::WaitOutClosingPause);
    connect(&m_worker, &ScanWorker::LogLine, this, &MainWindow::OnScanLog);
    connect(&m_worker, &ScanWorker::BoardsFound, this, &MainWindow::OnScanBoards);
    connect(&m_worker, &ScanWorker::Finished, this, &MainWindow::OnScanFinished);
}

MainWindow::~MainWindow() {
    // Before the board table and the controls go.
    m_worker.Stop();
}

void MainWindow::CreateControls() {
    // The main window's layout in dialog units, in tab order.
    m_exitButton = AddButton(this, "btnExit", "Exit", 1, DialogUnits::Rect(269, 188, 92, 14));
    m_exitButton->setDefault(true);

    m_logList = new LogListBox(this);
    m_logList->setObjectName("ctlLog");
    m_logList->setProperty("controlId", 1000);
    m_logList->setGeometry(DialogUnits::Rect(73, 44, 288, 85));
    m_logList->setAccessibleName(QStringLiteral("Boards found"));

    m_scanButton = AddButton(this, "btnScan", "Scan", 1002, DialogUnits::Rect(73, 162, 92, 14));
    m_configureButton =
        AddButton(this, "btnConfigure", "Configure", 1005, DialogUnits::Rect(73, 188, 92, 14));
    m_statusLine = DialogControls::Label(this, "ctlStatus", "Status: Idle", 73, 134, 289, 19);
    DialogControls::Label(this, "headingInterface", "Interface", 73, 30, 29, 8);
    DialogControls::Label(this, "headingSerial", "Serial Number", 166, 30, 45, 8);
    DialogControls::Label(this, "headingMac", "MAC Address", 217, 30, 44, 8);
    DialogControls::Label(this, "headingName", "Device Name", 282, 30, 44, 8);
    m_informationButton =
        AddButton(this, "btnInformation", "Information", 1006, DialogUnits::Rect(269, 162, 92, 14));

    // Each call puts its second widget right after its first, so the chain has to be built from
    // the front: Exit, list, Scan, Configure, Information.
    setTabOrder(m_exitButton, m_logList);
    setTabOrder(m_logList, m_scanButton);
    setTabOrder(m_scanButton, m_configureButton);
    setTabOrder(m_configureButton, m_informationButton);

    connect(m_exitButton, &QPushButton::clicked, this, &MainWindow::accept);
    connect(m_scanButton, &QPushButton::clicked, this, &MainWindow::OnScan);
    connect(m_informationButton, &QPushButton::clicked, this, &MainWindow::OnInformation);
    connect(m_configureButton, &QPushButton::clicked, this, &MainWindow::OnConfigure);
    connect(m_logList, &LogListBox::SelectionChanged, this, &MainWindow::OnSelChangeLog);
    // The list asks for these texts by the line's device tag and gets them from m_boards as it is
    // at that moment. Warnings computed after a line was added therefore show without changing the
    // line, once it is painted again.
    m_logList->Lines().SetBoardTexts(
        [this](int board, int role) { return BoardText(board, role); });
}

void MainWindow::CreateMenus() {
    // A window without a caption has no system menu: its one item of ours stands in the
    // background's context menu, and on F1.
    m_aboutAction = new QAction(QString::fromLatin1(ABOUT_ITEM), this);
    m_aboutAction->setObjectName("actionAbout");
    m_aboutAction->setShortcut(QKeySequence(Qt::Key_F1));
    m_aboutAction->setShortcutContext(Qt::WindowShortcut);
    // The window itself has to hold the action for F1 to work: the menus that show it are closed
    // most of the time.
    addAction(m_aboutAction);
    connect(m_aboutAction, &QAction::triggered, this, &MainWindow::OnAbout);
    m_saveListAction = new QAction(QString::fromLatin1(SAVE_LIST_ITEM), this);
    m_saveListAction->setObjectName("actionSaveList");
    m_saveListAction->setEnabled(false);
    connect(m_saveListAction, &QAction::triggered, this, &MainWindow::OnSaveList);
    m_detailsAction = new QAction(QString::fromLatin1(DETAILS_ITEM), this);
    m_detailsAction->setObjectName("actionDetails");
    connect(m_detailsAction, &QAction::triggered, this, &MainWindow::OnDetails);
    m_terminalAction = new QAction(QString::fromLatin1(TERMINAL_ITEM), this);
    m_terminalAction->setObjectName("actionOpenTerminal");
    connect(m_terminalAction, &QAction::triggered, this, &MainWindow::OnOpenTerminal);

    NetworkMenuServices networks;
    networks.listInterfaces = m_services.listInterfaces;
    networks.settingsFile = m_services.settingsFile;
    networks.notice = m_services.notice;
    networks.runModal = m_services.runModal;
    // Without the computer's interfaces the command line's targets go as they are: nothing to
    // remember.
    m_networkMenu = new NetworkMenu(std::move(networks), m_services.targetChoice,
                                    static_cast<bool>(m_services.listInterfaces), this);

    m_systemMenu = new QMenu(this);
    m_systemMenu->setObjectName("systemMenu");
    m_systemMenu->addAction(m_saveListAction);
    m_systemMenu->addMenu(m_networkMenu->Menu());
    m_systemMenu->addSeparator();
    m_systemMenu->addAction(m_aboutAction);
}

// An unset adaptersUsable counts as no usable adapter. In that case accept only begins the
// closing, so with a pause above zero the window is still there when false is returned, and
// IsClosed turns true later from the event loop.
bool MainWindow::InitDialog() {
    if (!m_services.adaptersUsable || !m_services.adaptersUsable()) {
        m_services.notice->Warn(this, QString::fromLatin1(ADAPTER_ERROR));
        accept();
        return false;
    }

    SetEasyMove(true);
    SetBitmap(IDB_MAIN_BACKGROUND);
    SetStyle(SKINSTYLE_RESIZE);
    SetTransparentColor(SKIN_TRANSPARENT_KEY, true);
    DressMainButtons(*m_scanButton, *m_informationButton, *m_configureButton, *m_exitButton);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Subtracting the window's own middle from the screen's gives the top-left corner. With a
        // free area of 1920 by 1040 at the origin and a window of 800 by 400, (959, 519) less
        // (399, 199) puts it at (560, 320).
        move(screen->availableGeometry().center() - rect().center());
    }

    m_log->SetLevel(LOG_LEVEL);
    // With this on, a scan leaves its last line selected, so Information and Configure can come on
    // at the end of the scan without a click in the list.
    m_logList->SetAutoSelect(true);
    m_logList->SetTabStops(LOG_TAB_STOPS);

    m_configureButton->setEnabled(false);
    m_informationButton->setEnabled(false);
    m_statusLine->hide();
    m_statusLine->setText(QString::fromLatin1(STATUS_SCANNING));
    m_exitButton->setFocus();
    return true;
}

// The line's tag is an index into the table: with three boards, tags 0 to 2 give an entry and
// anything else gives null. Outside Ready the answer is null whatever is selected, which is what
// turns the board buttons off. The pointer goes into m_boards, so it must not be kept beyond the
// next scan or the closing, which both replace the table.
const BoardEntry* MainWindow::SelectedBoard() {
    if (m_phase != Phase::Ready) return nullptr;
    const std::optional<int> tag = m_logList->SelectedBoardTag();
    if (!tag || *tag < 0 || static_cast<std::size_t>(*tag) >= m_boards.Size()) return nullptr;
    return &m_boards.Entries()[static_cast<std::size_t>(*tag)];
}

std::optional<BoardRecord> MainWindow::SelectedRecord() {
    const BoardEntry* board = SelectedBoard();
    if (board == nullptr) return std::nullopt;
    // This copies the record, so the caller may keep it after the table is replaced, unlike the
    // pointer from SelectedBoard.
    return board->record;
}

// Unlike SelectedBoard, this has no check of the phase, so lines can be described while a scan
// still runs. A tag outside the table and a role not listed here both give an empty text, which
// also covers the time after closing has emptied the table.
QString MainWindow::BoardText(int board, int role) const {
    if (board < 0 || static_cast<std::size_t>(board) >= m_boards.Size()) return {};
    const BoardEntry& entry = m_boards.Entries()[static_cast<std::size_t>(board)];
    switch (role) {
        case Qt::AccessibleTextRole:
            return QString::fromStdString(BoardLine::Words(entry.record));
        case Qt::ToolTipRole:
        case Qt::AccessibleDescriptionRole:
            return QString::fromStdString(BoardLine::Notes(entry));
        case LogLineModel::WARNING_MARK_ROLE:
            return entry.warnings.empty() ? QString() : QStringLiteral("!");
        default:
            return {};
    }
}

// Besides returning the targets this refreshes m_interfaces, which OnScan hands to the worker and
// OnScanFinished uses for the warnings. Interfaces that cannot be read are planned for as an empty
// list.
std::vector<ScanTarget> MainWindow::PlanScan() {
    if (!m_services.listInterfaces) {
        m_interfaces = m_services.scanOptions.interfaces;
        return m_services.scanOptions.targets;
    }
    const auto interfaces = m_services.listInterfaces();
    m_interfaces = interfaces ? *interfaces : std::vector<NetworkInterface>{};
    const TargetPlan plan = PlanTargets(m_networkMenu->Choice(), m_interfaces);
    // The plan's own error goes first, so a plan with both an error and no targets logs one line,
    // not two.
    if (!plan.error.empty()) {
        m_log->Log(LogLevel::Shown, plan.error);
    } else if (plan.targets.empty()) {
        m_log->Log(LogLevel::Shown, NO_BROADCAST_INTERFACE_TEXT);
    }
    return plan.targets;
}

// The buttons and actions are worked out from the phase, the selection and m_scanFinished alone,
// so this has to be called after a change to any of them.
void MainWindow::UpdateButtons() {
    if (m_quit) return;  // closing: the buttons stay as they are, Exit disabled
    const bool ready = m_phase == Phase::Ready;
    m_scanButton->setEnabled(ready);
    const bool onBoard = SelectedRecord().has_value();
    m_informationButton->setEnabled(onBoard);
    m_configureButton->setEnabled(onBoard);
    m_detailsAction->setEnabled(onBoard);
    const BoardEntry* board = onBoard ? SelectedBoard() : nullptr;
    // A port of 0 means there is nothing to connect to, so such a board can be inspected and
    // configured but offers no terminal.
    m_terminalAction->setEnabled(board != nullptr && board->record.tcpPort != 0);
    // Ready alone is not enough: a scan that found nowhere to send also ends in Ready, but with
    // m_scanFinished still false, so there is no list to save.
    m_saveListAction->setEnabled(ready && m_scanFinished);
}

void MainWindow::ShowStatus(const QString& text) {
    m_statusLine->setText(text);
    m_statusLine->show();
    Announce(text);
}

QString MainWindow::ScanOutcomeText(int boards) {
    if (boards == 0) return QString::fromLatin1(NO_DEVICES);
    return boards == 1 ? QStringLiteral("1 board found")
                       : QStringLiteral("%1 boards found").arg(boards);
}

void MainWindow::Announce(const QString& text) {
    // The status line is what a screen reader follows for the scan: its name carries the latest
    // news, also once the line is hidden, and each change is an event even when the text is
    // the same as the last scan's.
    if (m_statusLine->accessibleName() == text) {
        QAccessibleEvent changed(m_statusLine, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
        return;
    }
    m_statusLine->setAccessibleName(text);
}

// Both the Scan button and the rescan timer come here; a call during a scan or while closing is
// dropped. The phase leaves Ready before the list is emptied, so a selection change on the way
// finds no board to offer.
void MainWindow::OnScan() {
    if (m_quit || m_worker.IsRunning()) return;
    m_boards = BoardTable(m_services.scanOptions.maxBoards);
    m_lineOfBoard.clear();
    m_scanFinished = false;
    m_phase = Phase::Scanning;
    ShowStatus(QString::fromLatin1(STATUS_SCANNING));
    // The list has to be emptied before PlanScan runs, or the line that explains why there is
    // nowhere to send would be wiped with the old ones.
    m_logList->Reset();
    UpdateButtons();
    // The rescan after a configuration looks where the command went, and nowhere else.
    ScanOptions options = m_services.scanOptions;
    if (m_rescanTargets) {
        // The exchange uses the targets up, so the next Scan plans afresh. PlanScan is skipped
        // here, which leaves m_interfaces and m_scanTargets as the last planned scan set them: a
        // second configuration is still routed from the full set of targets.
        options.targets = *std::exchange(m_rescanTargets, std::nullopt);
    } else {
        options.targets = PlanScan();
        m_scanTargets = options.targets;
        if (options.targets.empty()) {
            // Nowhere to send: the line says why, and Scan stays offered for another choice.
            m_phase = Phase::Ready;
            m_statusLine->hide();
            UpdateButtons();
            return;
        }
    }
    options.interfaces = m_interfaces;
    m_worker.SetOptions(std::move(options));
    m_worker.Start();
}

void MainWindow::OnInformation() {
    if (const BoardEntry* board = SelectedBoard()) m_boardActions->ShowInformation(*board);
}

void MainWindow::OnDetails() {
    if (const BoardEntry* board = SelectedBoard()) m_boardActions->ShowDetails(*board);
}

void MainWindow::OnOpenTerminal() {
    const BoardEntry* board = SelectedBoard();
    // The port is tested again because this is a public slot and can be called without going
    // through the disabled menu item.
    if (board == nullptr || board->record.tcpPort == 0) return;
    auto* terminal = new TerminalWindow({board->record.ipAddress, board->record.tcpPort},
                                        m_services.terminal, this);
    // Each call opens a window of its own, which frees itself when closed; those still open go
    // with the main window, their parent.
    terminal->setAttribute(Qt::WA_DeleteOnClose);
    terminal->show();
    terminal->activateWindow();
}

void MainWindow::OnConfigure() {
    const BoardEntry* board = SelectedBoard();
    if (board == nullptr) return;
    if (board->Ambiguous()) {
        const std::string conflict = AmbiguousMacText(board->variants, board->Mac());
        m_services.dialogNotice->Show(
            this, DialogNotice::Icon::Stop, QString::fromLatin1(AMBIGUOUS_CAPTION),
            QString::fromLatin1(AMBIGUOUS_REFUSAL).arg(QString::fromStdString(conflict)));
        return;
    }
    // The targets are worked out before the dialog opens and kept in a local, so the command and
    // the rescan after it use the same ones.
    const std::vector<ScanTarget> targets = RouteCommand(*board, m_scanTargets);
    const ConfigureOutcome outcome = m_boardActions->Configure(board->record, targets);
    if (BoardActions::RescanFollows(outcome)) m_rescanTargets = targets;
    // The window may have begun to close while the dialog ran its event loop; the phase and the
    // timer then have to stay untouched. An outcome that does not disable the buttons leaves the
    // phase at Ready, and the user can go on at once.
    if (m_quit || !BoardActions::DisablesButtons(outcome)) return;
    // After a set-up failure only Exit is left, as after a scan's; the status line stays as is.
    m_phase = BoardActions::RescanFollows(outcome) ? Phase::Applying : Phase::SetupFailed;
    UpdateButtons();
    // With the phase at Applying the Scan button is off, so the next scan is the timer's, and it
    // picks up m_rescanTargets.
    if (m_phase == Phase::Applying) m_rescanTimer.start();
}

void MainWindow::OnScanLog(LogLevel level, const QString& text) {
    m_log->Log(level, text.toStdString());
}

// Rows are numbered from the list's length before the batch. With one line listed and three
// devices of which the second is already known, the new lines get rows 1 and 2. One row is pushed
// for each entry added, so m_lineOfBoard keeps step with the table, and the rows hold until the
// next Reset because lines are only appended.
void MainWindow::OnScanBoards(const std::vector<FoundBoard>& devices) {
    std::vector<LogLine> lines;
    lines.reserve(devices.size());
    const int firstRow = m_logList->Count();
    for (const FoundBoard& device : devices) {
        // One line per board: a board heard again (a retry, another interface) adds none.
        const BoardTable::Outcome outcome = m_boards.Add(device.record, device.source);
        if (outcome.change != BoardChange::Added) continue;
        m_lineOfBoard.push_back(firstRow + static_cast<int>(lines.size()));
        // The text is cut to one character less than the log writer's buffer size, and the tag is
        // the entry's index in the table, which SelectedBoard and BoardText look up later.
        lines.push_back(
            {device.line.left(LogWriter::BUFFER_SIZE - 1), static_cast<int>(outcome.index)});
    }
    // The boards are in the table before their lines appear, so BoardText finds an entry as soon
    // as the list asks for one.
    m_logList->AddLines(std::move(lines));
}

void MainWindow::OnScanFinished(const ScanResult& result) {
    // Finished comes once the worker thread has been joined: while closing, the pause runs on
    // and nothing reaches the window after it.
    if (m_quit) return;
    // A request that could not leave (no route, a firewall) is logged and the scan completes;
    // only a socket that could not be set up leaves Exit alone.
    if (result.status != 0 && result.requestsFailed == 0) {
        // A non-zero status with no failed request ends here, while the same status with two
        // failed requests goes on to the normal end below. UpdateButtons then turns Scan off as
        // well, and since only OnScan would change the phase again, Exit is what remains.
        m_phase = Phase::SetupFailed;
        ShowStatus(QString());
        UpdateButtons();
        return;
    }
    // The warnings need the whole table and the interfaces of this scan, and they have to be there
    // before the repaint below, which draws the marks from them.
    m_boards.ComputeWarnings(m_interfaces);
    MarkAmbiguousBoards();
    m_logList->viewport()->update();  // the marks of the lines with warnings
    // The phase has to be Ready before UpdateButtons runs, as SelectedBoard would otherwise still
    // answer null and leave the board buttons off.
    m_phase = Phase::Ready;
    m_scanFinished = true;
    m_statusLine->hide();
    Announce(ScanOutcomeText(static_cast<int>(m_boards.Size())));
    UpdateButtons();
    // The notice comes last, so the window is already in its final state should the box hold this
    // call until the user answers.
    if (m_boards.Empty())
        m_services.notice->TellWithoutCaption(this, QString::fromLatin1(NO_DEVICES));
}

// This waits for the end of the scan because a conflict shows only once a second variant is heard,
// by which time the first one's line is already listed. Entry i stands on row m_lineOfBoard[i],
// and the double bound keeps the loop within both lists.
void MainWindow::MarkAmbiguousBoards() {
    const std::vector<BoardEntry>& entries = m_boards.Entries();
    for (std::size_t i = 0; i < entries.size() && i < m_lineOfBoard.size(); ++i) {
        if (!entries[i].Ambiguous()) continue;
        m_logList->SetLineText(m_lineOfBoard[i],
                               QString::fromStdString(BoardLine::MarkedText(entries[i])));
    }
}

void MainWindow::OnSelChangeLog() { UpdateButtons(); }

void MainWindow::TerminateAtLogRequest(int exitCode) {
    // The line that asks for it is already listed and selected.
    m_services.notice->Warn(this, QString::fromLatin1(LOG_TERMINATE_TEXT));
    // When endProgram is not set, the warning is all that happens and the program runs on.
    if (m_services.endProgram) m_services.endProgram(exitCode);
}

void MainWindow::OnAbout() {
    AboutDialog box(this);
    // At the window's top-left corner, not centred over it.
    box.move(mapToGlobal(QPoint(0, 0)));
    box.exec();
}

void MainWindow::OnSaveList() {
    // The action's state stands for "ready, with a finished scan", so a direct call to this public
    // slot keeps to the same rule as the menu.
    if (!m_saveListAction->isEnabled()) return;
    const std::optional<ListFile> file =
        m_services.chooseListFile ? m_services.chooseListFile(this) : AskForListFile(this);
    if (!file) return;
    std::vector<BoardRecord> devices;
    devices.reserve(m_boards.Size());
    for (const BoardEntry& board : m_boards.Entries()) devices.push_back(board.record);
    if (const std::optional<QString> error = WriteListFile(*file, devices)) {
        m_services.notice->Warn(this, *error);
    }
}

// The point has to lie within the list's viewport for the keyboard's menu key too. A row of -1,
// from no current line or from empty space, needs no test of its own: BoardTagAt has no tag for
// it, and neither has a line without a device.
int MainWindow::BoardRowOf(const QContextMenuEvent& event) const {
    const QPoint at = m_logList->viewport()->mapFromGlobal(event.globalPos());
    if (!m_logList->viewport()->rect().contains(at)) return -1;
    // The menu key names no point of its own: it speaks of the current line.
    const int row = event.reason() == QContextMenuEvent::Keyboard ? m_logList->CurrentRow()
                                                                  : m_logList->RowAt(at);
    return m_logList->BoardTagAt(row) ? row : -1;
}

// Outside Ready, while closing, or away from a board's line, only the general menu opens. On a
// board's line that line is made current first, because Details and Open terminal act on the
// selection and not on the point clicked.
void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
    const int row = m_phase == Phase::Ready && !m_quit ? BoardRowOf(*event) : -1;
    if (row < 0) {
        m_systemMenu->exec(event->globalPos());
        return;
    }
    // On a board's line the menu leads with what can be said of that board.
    m_logList->SetCurrentRow(row);
    QMenu menu(this);
    menu.setObjectName("boardMenu");
    menu.addAction(m_detailsAction);
    menu.addAction(m_terminalAction);
    menu.addSeparator();
    // The actions are shared, not copied: they belong to the window and the network menu, so this
    // menu can go at the end of the call without taking them along.
    menu.addActions(m_systemMenu->actions());
    menu.exec(event->globalPos());
}

// The first way of closing wins: m_quit is never reset, so a later Exit or Escape returns at once
// and the result stays as first given. Exit is disabled here by hand because UpdateButtons does
// nothing once m_quit is set.
void MainWindow::accept() {
    if (m_quit) return;
    m_exitButton->setEnabled(false);
    m_quit = true;
    ShowStatus(QString::fromLatin1(STATUS_QUITTING));
    BeginClosing(Accepted);
}

void MainWindow::reject() {
    if (m_quit) return;
    m_quit = true;
    m_statusLine->setText(QString::fromLatin1(STATUS_EXITING));
    BeginClosing(Rejected);
}

// The rescan timer and its targets go first, so no new scan can start during the pause. The worker
// is cancelled before the pause begins and has that time to wind down. The direct call at the end
// lets a pause of zero close the window at once.
void MainWindow::BeginClosing(int result) {
    m_closeResult = result;
    m_rescanTimer.stop();
    m_rescanTargets.reset();
    m_worker.Cancel();
    m_closingStart = ClosingClock().Now();
    WaitOutClosingPause();
}

// The start of the pause and each later reading have to come from the same clock, so both go
// through here.
Clock& MainWindow::ClosingClock() {
    return m_services.closingClock ? *m_services.closingClock : m_steadyClock;
}

// With a pause of 2000, the first call finds 2000 left and waits one tick of 50; at 1970 passed it
// waits the last 30, and at 2000 or later it finishes. Measuring the time each round, not counting
// ticks, means late timers do not add up.
void MainWindow::WaitOutClosingPause() {
    const Duration passed =
        std::chrono::duration_cast<Duration>(ClosingClock().Now() - m_closingStart);
    const Duration left = Duration{m_services.closingPauseMs} - passed;
    if (left <= Duration{0}) {
        FinishClosing();
        return;
    }
    // The event loop runs on meanwhile: the window paints, and the worker's end is joined.
    m_closingTimer.start(std::min(left, CLOSING_TICK));
}

// The worker is stopped before the table is emptied, so no report can fill it again. QDialog::done
// is called directly because accept and reject are overridden here and return early once m_quit is
// set. As m_closed is set first, code that runs when the dialog ends already sees IsClosed as
// true.
void MainWindow::FinishClosing() {
    if (m_closed) return;
    m_closed = true;
    m_closingTimer.stop();
    m_worker.Stop();
    m_boards = BoardTable();
    QDialog::done(m_closeResult);
}

}  // namespace quorvane
