// SPDX-License-Identifier: MIT
#include "CEnetDiscoveryDlg.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

#include "ButtonDressing.h"
#include "CAboutDlg.h"
#include "CAppResources.h"
#include "CDialogUnits.h"
#include "CLogListBox.h"
#include "CUserNotice.h"
#include "ShadeButton.h"

namespace quorvane {

namespace {

// Drives the main window through the phases of a scan: scanning, ready, applying new settings, or
// failed set-up. OnScan empties the list and the log and starts the worker, whose signals add
// lines and devices until OnScanFinished settles the phase. Each device line carries a tag, the
// device's position in m_deviceList, and SelectedDevice turns it back into a record. Buttons
// follow from the phase and the selection through UpdateButtons. Closing runs from accept or
// reject through BeginClosing to FinishClosing, which waits for the worker within a time limit.
const char* const ABOUT_ITEM = "&About ZAQ Ethernet Utility...";
const char* const ADAPTER_ERROR = "Error obtaining network adapter information";
const char* const NO_DEVICES = "No devices found";
const char* const STATUS_SCANNING = "Scanning...";
const char* const STATUS_QUITTING = "Quitting...";
const char* const STATUS_EXITING = "Status: Exiting program";

// The log's tab stops, in dialog units: device lines stand under the column headings.
const QList<int> LOG_TAB_STOPS = {1, 45, 90, 140, 205, 230};

QLabel* AddLabel(QWidget* parent, const char* name, const char* text, QRect rect) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(rect);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

CShadeButton* AddButton(QWidget* parent, const char* name, const char* text, int id, QRect rect) {
    auto* button = new CShadeButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setProperty("controlId", id);
    button->setGeometry(rect);
    // Push buttons in a QDialog are auto-default unless told otherwise and would take Enter when
    // focused; this leaves Enter to the default button, Exit.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// The worker is built from m_services because the services parameter has been moved from by then;
// m_services must therefore stay declared before m_worker. CreateControls has to run before the
// LogWriter is made, since the writer is given the list box it creates.
CEnetDiscoveryDlg::CEnetDiscoveryDlg(DiscoveryServices services, QWidget* parent)
    : CSkinDialog(parent, Qt::Window),
      m_services(std::move(services)),
      m_worker(m_services.scanTools, m_services.scanOptions) {
    setWindowTitle(QGuiApplication::applicationName());
    setWindowIcon(CAppResources::ProgramIcon());
    resize(CDialogUnits::Size(435, 241));
    CreateControls();
    m_log = std::make_unique<LogWriter>(*m_ctlLog);

    DeviceActionServices actions;
    actions.makeTransport = m_services.configTransport;
    actions.target = m_services.scanOptions.target;
    // These lines carry no device tag, so selecting one never enables Information or Configure.
    actions.log = [this](int level, const std::string& text) {
        m_log->LogDevice(level, LOG_NO_DEVICE, text);
    };
    actions.notice = m_services.dialogNotice;
    actions.runModal = m_services.runModal;
    m_deviceActions = std::make_unique<CDeviceActions>(std::move(actions), this);

    // The board is given time to apply its new settings; the event loop runs on meanwhile.
    m_rescanTimer.setSingleShot(true);
    m_rescanTimer.setInterval(m_services.rescanDelayMs);
    // The delayed rescan enters by the same slot as the Scan button, so the same guards apply to
    // it.
    connect(&m_rescanTimer, &QTimer::timeout, this, &CEnetDiscoveryDlg::OnScan);

    m_quitTimer.setSingleShot(true);
    m_quitTimer.setInterval(m_services.quitWaitMs);
    connect(&m_quitTimer, &QTimer::timeout, this, &CEnetDiscoveryDlg::FinishClosing);
    connect(&m_worker, &CScanWorker::LogLine, this, &CEnetDiscoveryDlg::OnScanLog);
    connect(&m_worker, &CScanWorker::DeviceFound, this, &CEnetDiscoveryDlg::OnScanDevice);
    connect(&m_worker, &CScanWorker::Finished, this, &CEnetDiscoveryDlg::OnScanFinished);
}

// FinishClosing stops the worker too; this call covers a window destroyed without having closed,
// so Stop must bear being called twice.
CEnetDiscoveryDlg::~CEnetDiscoveryDlg() {
    // Before the device list and the controls go.
    m_worker.Stop();
}

void CEnetDiscoveryDlg::CreateControls() {
    // Template 102, in tab order.
    m_btnExit = AddButton(this, "btnExit", "Exit", 1, CDialogUnits::Rect(269, 188, 92, 14));
    m_btnExit->setDefault(true);

    m_ctlLog = new CLogListBox(this);
    m_ctlLog->setObjectName("ctlLog");
    m_ctlLog->setProperty("controlId", 1000);
    m_ctlLog->setGeometry(CDialogUnits::Rect(73, 44, 288, 85));

    m_btnScan = AddButton(this, "btnScan", "Scan", 1002, CDialogUnits::Rect(73, 162, 92, 14));
    m_btnConfigure =
        AddButton(this, "btnConfigure", "Configure", 1005, CDialogUnits::Rect(73, 188, 92, 14));
    m_ctlStatus = AddLabel(this, "ctlStatus", "Status: Idle", CDialogUnits::Rect(73, 134, 289, 19));
    AddLabel(this, "headingInterface", "Interface", CDialogUnits::Rect(73, 30, 29, 8));
    AddLabel(this, "headingSerial", "Serial Number", CDialogUnits::Rect(166, 30, 45, 8));
    AddLabel(this, "headingMac", "MAC Address", CDialogUnits::Rect(217, 30, 44, 8));
    AddLabel(this, "headingName", "Device Name", CDialogUnits::Rect(282, 30, 44, 8));
    m_btnInformation = AddButton(this, "btnInformation", "Information", 1006,
                                 CDialogUnits::Rect(269, 162, 92, 14));

    setTabOrder(m_btnExit, m_ctlLog);
    setTabOrder(m_ctlLog, m_btnScan);
    setTabOrder(m_btnScan, m_btnConfigure);
    setTabOrder(m_btnConfigure, m_btnInformation);

    connect(m_btnExit, &QPushButton::clicked, this, &CEnetDiscoveryDlg::accept);
    connect(m_btnScan, &QPushButton::clicked, this, &CEnetDiscoveryDlg::OnScan);
    connect(m_btnInformation, &QPushButton::clicked, this, &CEnetDiscoveryDlg::OnInformation);
    connect(m_btnConfigure, &QPushButton::clicked, this, &CEnetDiscoveryDlg::OnConfigure);
    connect(m_ctlLog, &QListWidget::itemSelectionChanged, this, &CEnetDiscoveryDlg::OnSelChangeLog);

    // A window without a caption has no system menu: its one item of ours stands in the
    // background's context menu, and on F1.
    m_aboutAction = new QAction(QString::fromLatin1(ABOUT_ITEM), this);
    m_aboutAction->setObjectName("actionAbout");
    m_aboutAction->setShortcut(QKeySequence(Qt::Key_F1));
    m_aboutAction->setShortcutContext(Qt::WindowShortcut);
    // Adding the action to the window itself makes F1 work even if the menu has never been opened.
    addAction(m_aboutAction);
    connect(m_aboutAction, &QAction::triggered, this, &CEnetDiscoveryDlg::OnAbout);
    m_systemMenu = new QMenu(this);
    m_systemMenu->setObjectName("systemMenu");
    m_systemMenu->addAction(m_aboutAction);
}

// Call once after construction and before exec. An adaptersUsable that is not set counts as no
// adapter. On failure the user is warned and the window closes through accept, so the caller must
// not run it.
bool CEnetDiscoveryDlg::InitDialog() {
    if (!m_services.adaptersUsable || !m_services.adaptersUsable()) {
        m_services.notice->Warn(this, QString::fromLatin1(ADAPTER_ERROR));
        accept();
        return false;
    }

    SetEasyMove(true);
    SetBitmap(IDB_MAIN_BACKGROUND);
    SetStyle(SKINSTYLE_RESIZE);
    SetTransparentColor(SKIN_TRANSPARENT_KEY, true);
    DressMainButtons(*m_btnScan, *m_btnInformation, *m_btnConfigure, *m_btnExit);
    // Centres the window: on an available area of 1000 by 800 at the origin the centre is (499,
    // 399), a 400 by 300 window has its own at (199, 149), and the window moves to (300, 250).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    m_log->SetLevel(LOG_LEVEL, true);
    m_ctlLog->SetTabStops(LOG_TAB_STOPS);

    m_btnConfigure->setEnabled(false);
    m_btnInformation->setEnabled(false);
    m_ctlStatus->hide();
    m_ctlStatus->setText(QString::fromLatin1(STATUS_SCANNING));
    m_btnExit->setFocus();
    return true;
}

// Gives a record only in the Ready phase, so a device found during a running scan can't be opened
// yet. With three devices, tags 0 to 2 are looked up and a tag of 3 or more gives nothing.
std::optional<ENET_PACKET> CEnetDiscoveryDlg::SelectedDevice() {
    if (m_phase != Phase::Ready) return std::nullopt;
    const int tag = m_ctlLog->SelectedDeviceTag();
    if (tag == LOG_NO_DEVICE || tag >= m_deviceCount) return std::nullopt;
    return LookUpDevice(m_deviceList, tag);
}

void CEnetDiscoveryDlg::UpdateButtons() {
    if (m_bQuit) return;  // closing: the buttons stay as they are, Exit disabled
    const bool ready = m_phase == Phase::Ready;
    m_btnScan->setEnabled(ready);
    const bool onDevice = SelectedDevice().has_value();
    m_btnInformation->setEnabled(onDevice);
    m_btnConfigure->setEnabled(onDevice);
}

void CEnetDiscoveryDlg::ShowStatus(const QString& text) {
    m_ctlStatus->setText(text);
    m_ctlStatus->show();
}

// A click and the rescan timer both lead here, and a scan under way or a closing window ignores
// them. The phase changes before the log is reset, so a selection change caused by the reset finds
// no device to offer.
void CEnetDiscoveryDlg::OnScan() {
    if (m_bQuit || m_worker.IsRunning()) return;
    m_deviceList.Clear();
    m_deviceCount = 0;
    m_phase = Phase::Scanning;
    ShowStatus(QString::fromLatin1(STATUS_SCANNING));
    m_ctlLog->Reset();
    UpdateButtons();
    m_worker.Start();
}

void CEnetDiscoveryDlg::OnInformation() {
    if (const auto record = SelectedDevice()) m_deviceActions->ShowInformation(*record);
}

void CEnetDiscoveryDlg::OnConfigure() {
    // This is a copy, so it stays valid while the dialog's event loop runs.
    const auto record = SelectedDevice();
    if (!record) return;
    const ConfigureOutcome outcome = m_deviceActions->Configure(*record);
    // The window may have begun closing while the dialog was open, so m_bQuit is tested again
    // before the phase changes.
    if (m_bQuit || !CDeviceActions::DisablesButtons(outcome)) return;
    // After a set-up failure only Exit is left, as after a scan's; the status line stays as is.
    m_phase = CDeviceActions::RescanFollows(outcome) ? Phase::Applying : Phase::SetupFailed;
    UpdateButtons();
    if (m_phase == Phase::Applying) m_rescanTimer.start();
}

void CEnetDiscoveryDlg::OnScanLog(int level, const QString& text) {
    m_log->LogDevice(level, LOG_NO_DEVICE, text.toStdString());
}

// The tag is the count before it is raised: the third device gets tag 2 and leaves the count at 3.
// If Append refuses the record, the line is still logged but untagged, and the count stays in step
// with the list.
void CEnetDiscoveryDlg::OnScanDevice(const ENET_PACKET& record, const QString& line) {
    // A line shows a device only when the device is in the list.
    const int tag = m_deviceList.Append(record) ? m_deviceCount++ : LOG_NO_DEVICE;
    m_log->LogDevice(1, tag, line.toStdString());
}

// While closing, the end of the scan only completes the close; the phase and buttons are left
// alone.
void CEnetDiscoveryDlg::OnScanFinished(const ScanResult& result) {
    if (m_bQuit) {
        FinishClosing();
        return;
    }
    if (result.status != 0) {
        // The socket could not be set up: the error line says why, and only Exit is offered.
        m_phase = Phase::SetupFailed;
        // An empty text replaces "Scanning..." so that the line doesn't claim a scan is still
        // running.
        ShowStatus(QString());
        UpdateButtons();
        return;
    }
    m_phase = Phase::Ready;
    m_ctlStatus->hide();
    UpdateButtons();
    // Told last, once the phase and buttons are settled, so that the window is already usable
    // again.
    if (m_deviceCount == 0) m_services.notice->Tell(this, QString::fromLatin1(NO_DEVICES));
}

void CEnetDiscoveryDlg::OnSelChangeLog() { UpdateButtons(); }

void CEnetDiscoveryDlg::OnAbout() {
    CAboutDlg box(this);
    box.exec();
}

void CEnetDiscoveryDlg::contextMenuEvent(QContextMenuEvent* event) {
    m_systemMenu->exec(event->globalPos());
}

// The Exit button's way out. UpdateButtons never touches Exit, so it stays disabled from here on;
// m_bQuit makes a second call do nothing.
void CEnetDiscoveryDlg::accept() {
    if (m_bQuit) return;
    m_btnExit->setEnabled(false);
    m_bQuit = true;
    ShowStatus(QString::fromLatin1(STATUS_QUITTING));
    BeginClosing(Accepted);
}

// QDialog's own way out, as for Escape. It sets the status text without showing a hidden status
// line.
void CEnetDiscoveryDlg::reject() {
    if (m_bQuit) return;
    m_bQuit = true;
    m_ctlStatus->setText(QString::fromLatin1(STATUS_EXITING));
    BeginClosing(Rejected);
}

// The result is stored because FinishClosing may run later, from the worker's signal or the timer.
// The rescan timer stops first so that no new scan starts during the wait; an idle worker means
// the window closes at once.
void CEnetDiscoveryDlg::BeginClosing(int result) {
    m_closeResult = result;
    m_rescanTimer.stop();
    m_worker.Cancel();
    if (!m_worker.IsRunning()) {
        FinishClosing();
        return;
    }
    // The worker's Finished ends the wait; the timer bounds it.
    m_quitTimer.start();
}

// Both the quit timer and the worker's Finished can lead here, so m_closed lets only the first
// through. If the timer wins, a Finished delivered afterwards returns at once. The worker is
// stopped before the list is cleared, and QDialog::done is called directly because accept and
// reject are overridden to start this very path.
void CEnetDiscoveryDlg::FinishClosing() {
    if (m_closed) return;
    m_closed = true;
    m_quitTimer.stop();
    m_worker.Stop();
    m_deviceList.Clear();
    m_deviceCount = 0;
    QDialog::done(m_closeResult);
}

}  // namespace quorvane
