// SPDX-License-Identifier: MIT
#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>

#include "app/LogListBox.h"
#include "app/MainWindow.h"
#include "core/discovery/BoardLine.h"
#include "core/wire/TextField.h"
#include "dialogs/AboutDialog.h"
#include "support/AnswerWhenShown.h"
#include "support/Board.h"
#include "support/FakeScanTools.h"
#include "support/RecordingNotice.h"
#include "support/TextFit.h"

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// The four addresses differ in their last byte alone, and several tests spell them out in expected
// text, MAC_A as 00-50-C2-3A-7F-01 for instance. Changing a byte here means changing those strings
// too.
const MacAddress MAC_A{0x00, 0x50, 0xC2, 0x3A, 0x7F, 0x01};
const MacAddress MAC_B{0x00, 0x50, 0xC2, 0x3A, 0x7F, 0x02};
const MacAddress MAC_C{0x00, 0x50, 0xC2, 0x3A, 0x7F, 0x03};
const MacAddress MAC_D{0x00, 0x50, 0xC2, 0x3A, 0x7F, 0x04};

// How a state of the window is reached.
enum class Reach {
    // Every value is used twice in stateTable: one switch sets what the network does, the other
    // what the user does. A new value needs a case in the first switch; in the second, a value
    // without a case runs one complete scan.
    Started,
    Scanning,
    BoardsFound,
    ErrorLineLast,
    NoReply,
    OnlyErrorLines,
    SetupFailed,
    SendFailed,
    ExitDuringScan,
    ExitAfterBoards,
};

// A configuration socket that notes which interface each command left through, so that the note
// outlives the socket.
class NotedSends final : public UdpTransport {
public:
    // Takes over the inner transport but holds via by reference, so the vector has to outlive the
    // last SendTo on this socket.
    NotedSends(std::unique_ptr<FakeTransport> inner, std::vector<unsigned>& via)
        : m_inner(std::move(inner)), m_via(via) {}
    std::optional<SetupFailure> Open() override { return m_inner->Open(); }
    SendOutcome SendTo(std::span<const std::uint8_t> datagram, Ipv4Endpoint to,
                       unsigned viaInterface) override {
        // Noted before the send is tried, so a command that the inner transport then refuses
        // through its sendError still leaves its interface in the list.
        m_via.push_back(viaInterface);
        return m_inner->SendTo(datagram, to, viaInterface);
    }
    ReceiveBatch ReceiveMany(std::span<ReceivedDatagram> out, Duration maxWait) override {
        return m_inner->ReceiveMany(out, maxWait);
    }
    void Cancel() override { m_inner->Cancel(); }
    void Close() override { m_inner->Close(); }

private:
    std::unique_ptr<FakeTransport> m_inner;
    std::vector<unsigned>& m_via;
};

NetworkInterface Interface(const char* name, unsigned index, Ipv4Address address) {
    NetworkInterface entry;
    entry.name = name;
    entry.index = index;
    entry.address = address;
    entry.prefixLength = 24;
    entry.broadcast = address | 0xFFu;
    // A test that needs an interface that is down clears up on the returned entry, as
    // unknownInterfaceChoiceSendsNothing does.
    entry.up = entry.canBroadcast = true;
    entry.loopback = IsLoopback(address);
    return entry;
}

// When events of one type reach a widget, in milliseconds on clock.
class EventTimes final : public QObject {
public:
    // Keeps references to clock and at, so both have to be declared before this object in the test
    // that uses it. Qt drops the event filter by itself when this object is destroyed.
    EventTimes(QWidget& widget, QEvent::Type type, const QElapsedTimer& clock, QList<qint64>& at)
        : m_type(type), m_clock(clock), m_at(at) {
        widget.installEventFilter(this);
    }
    // An event that comes before the test has started the clock is skipped, because an invalid
    // QElapsedTimer has no defined elapsed time. Returning false lets the widget handle the event
    // as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == m_type && m_clock.isValid()) m_at << m_clock.elapsed();
        return false;
    }

private:
    QEvent::Type m_type;
    const QElapsedTimer& m_clock;
    QList<qint64>& m_at;
};

// A main window on fake tools, started as the program starts it.
class Harness {
public:
    FakeScanTools tools;
    // Make hands the window plain pointers to this and to closingClock. Both are declared before
    // window, so they are destroyed after it and the pointers hold for the window's whole life.
    RecordingNotice notice;  // the window's boxes and the device dialogs'
    // Read through a lambda at the moment the window asks, not copied by Make.
    bool adaptersUsable = true;
    // The closing pause's: it passes only when a test advances it. Unset, the steady clock's.
    std::optional<FakeClock> closingClock = FakeClock();
    std::unique_ptr<MainWindow> window;
    // The device dialogs: the sockets of configuration commands, the user at them.
    FakeClock configClock;
    // This and configSendError are copied into each configuration transport as it is made, so they
    // have to be set before the click on Configure, not necessarily before Start.
    std::optional<SetupFailure> configOpenFailure;
    std::optional<int> configSendError;
    // Goes up at each request for a configuration socket, even one whose Open will fail. Zero
    // therefore shows that the window never got as far as trying to send a command.
    int configTransportsMade = 0;
    std::vector<unsigned> configSentVia;
    // When set, the computer's interfaces, and scans go through PlanTargets with choice.
    std::optional<std::vector<NetworkInterface>> interfaces;
    // Without interfaces this has no effect, since Make passes it on only together with them. It
    // is copied there, so it has to be set before Start.
    TargetChoice choice;
    // Never the user's own settings.
    QTemporaryDir settingsDir;
    // Initialised from settingsDir, which must stay declared above it. A test about remembered
    // choices replaces it with a path of its own before Start, so that two harnesses read and
    // write one file.
    QString settingsFile = settingsDir.filePath("quorvane.ini");
    // Object names in the order the dialogs were run. An empty list shows that a click was refused
    // before a dialog came up.
    QStringList dialogsRun;
    // What the user reads or types in each dialog before its OK or Cancel.
    std::function<void(QDialog&)> atDialog;
    // Chooses the button that runModal clicks, or accept against reject in a dialog that has no
    // button of that name. Read anew for each dialog.
    bool userPressesOk = true;
    // Copied into the services by Make, so it has to be set before Start; a later assignment would
    // not reach the window. What it captures by reference can still change between calls, which
    // saveListWritesTheLastScan uses to cancel first and save afterwards.
    std::function<std::optional<ListFile>(QWidget*)> chooseListFile;
    // Unlike chooseListFile this is looked up when it is called, so a test may set it after Start.
    // While it is empty, a request to end the program does nothing.
    std::function<void(int)> endProgram;

    // Builds the window without starting it. Several of the callbacks capture this harness, so it
    // has to stay where it is for as long as the window may call them.
    MainWindow& Make() {
        DiscoveryServices services;
        services.scanTools = tools.Factory();
        services.scanOptions.targets = {ScanTarget{{0xC0A800FFu, ENET_UDP_PORT}, 0, ""}};
        services.adaptersUsable = [this] { return adaptersUsable; };
        services.notice = &notice;
        // Points at the value inside the optional. A test that wants real time resets closingClock
        // before Start; emptying it afterwards would leave the window holding the address of a
        // destroyed clock.
        services.closingClock = closingClock ? &*closingClock : nullptr;
        services.dialogNotice = &notice;
        // Each command gets a fresh transport, all of them on the one configClock. NotedSends is
        // wrapped around it because the window owns the transport and may have destroyed it by the
        // time the test looks at configSentVia.
        services.configTransport = [this] {
            ++configTransportsMade;
            auto t = std::make_unique<FakeTransport>(configClock);
            t->openFailure = configOpenFailure;
            t->sendError = configSendError;
            return std::make_unique<NotedSends>(std::move(t), configSentVia);
        };
        // Leaving listInterfaces unset keeps the fixed target above in force, so that tests which
        // are not about networks need not describe any.
        if (interfaces) {
            services.listInterfaces = [this] { return interfaces; };
            services.targetChoice = choice;
        }
        services.settingsFile = settingsFile;
        // Short, so that tests of the rescan after a command stay quick. configureClick waits 200
        // ms to show that no rescan comes; a longer delay here needs a longer wait there.
        services.rescanDelayMs = 50;
        // Plays a whole dialog without an event loop of its own: it is shown, atDialog acts on it,
        // a button is pressed and the result is returned. All of this happens inside the click or
        // trigger that opened the dialog, so the test can check the outcome on its very next line.
        services.runModal = [this](QDialog& dialog) {
            dialogsRun << dialog.objectName();
            dialog.show();
            if (atDialog) atDialog(dialog);
            const char* button = userPressesOk ? "btnOk" : "btnCancel";
            // A dialog without a button of that name is ended directly, so that result() reflects
            // userPressesOk there as well.
            if (auto* b = dialog.findChild<QPushButton*>(button)) {
                QTest::mouseClick(b, Qt::LeftButton);
            } else if (userPressesOk) {
                dialog.accept();
            } else {
                dialog.reject();
            }
            return dialog.result();
        };
        services.chooseListFile = chooseListFile;
        services.endProgram = [this](int exitCode) {
            if (endProgram) endProgram(exitCode);
        };
        window = std::make_unique<MainWindow>(std::move(services));
        return *window;
    }
    // Starts the window and shows it; false when the start-up refused to run.
    bool Start() {
        // InitDialog runs before the window is shown. When it refuses, the window stays
        // constructed but hidden, and a test can still inspect it. False also comes back when the
        // window does not become active in time, which tests that send keys or look at the focus
        // depend on.
        Make();
        if (!window->InitDialog()) return false;
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }

    QPushButton* Button(const char* name) const { return window->findChild<QPushButton*>(name); }
    QLabel* Status() const { return window->findChild<QLabel*>("ctlStatus"); }
    LogListBox* Log() const { return window->findChild<LogListBox*>("ctlLog"); }
    // The whole log as text, error lines included, so an index here is a row of the log and not
    // the number of a board.
    QStringList Lines() const {
        QStringList lines;
        for (int i = 0; i < Log()->Count(); ++i) lines << Log()->LineText(i);
        return lines;
    }
    // Returns without waiting for the scan to end. Tests that act while a scan is running use this
    // one instead of Scan.
    void ClickScan() { QTest::mouseClick(Button("btnScan"), Qt::LeftButton); }
    // Scans and waits until the scan has finished.
    bool Scan() {
        // The wait looks for the absence of a running scan, so the result is true as well when the
        // click sends nothing, as with an unknown interface. A test that needs a scan to have
        // happened checks tools, the boards or the lines besides. False means that the scan was
        // still running after five seconds.
        ClickScan();
        return QTest::qWaitFor([this] { return !window->IsScanning(); }, 5000);
    }
    // Lets ms of the closing pause pass, and the events they bring.
    void PassClosingPause(int ms) {
        // Needs closingClock to be set. Moving the fake clock wakes nobody by itself: the window
        // has to look at it again, hence the short wait in real time afterwards.
        closingClock->Advance(Duration{ms});
        QTest::qWait(120);  // past the pause's check of its clock
    }
    // Sent to the viewport, since that is the widget in which an item view takes its mouse events;
    // the row's rectangle is used in the viewport's coordinates.
    void ClickRow(int row) {
        const QRect rect = Log()->LineRect(row);
        QTest::mouseClick(Log()->viewport(), Qt::LeftButton, {}, rect.center());
    }
};

}  // namespace

// Lets Reach be stored in a QVariant, as the first column of stateTable_data requires. The macro
// has to stand at global scope, so it comes after the unnamed namespace that declares the type.
Q_DECLARE_METATYPE(Reach)

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs the private slots in the order of their declaration, initTestCase once before
    // the tests. A slot whose name ends in _data is not a test: it supplies the rows for the slot
    // of the same name without the ending.
    void initTestCase();
    void stateTable_data();
    void stateTable();
    void startsSkinnedCentredWithExitFocused();
    void scanListsBoardsUnderTheirHeadings();
    void burstOfRepliesListsEveryLineInOrder();
    void everyNetworkScannedEachBoardOnceConfiguredWhereHeard();
    void unknownInterfaceChoiceSendsNothing();
    void boardsSharingAMacAreMarkedAndNotConfigured();
    void repliesTheSystemDroppedAreSaid();
    void networkChosenInTheMenuIsRemembered();
    void aChoiceThatCannotBeSavedSaysSo();
    void addressChosenInTheMenuIsRemembered();
    void networkMenuOpenedAgainKeepsOneGroup();
    void commandLineChoiceOutranksTheRemembered();
    void errorLinesMapToNoBoard();
    void firstTwoBoardsCanBeSelected();
    void newScanReplacesTheLastOne();
    void closingDuringAScan_data();
    void closingDuringAScan();
    void closingWithoutAScanPauses_data();
    void closingWithoutAScanPauses();
    void closingPausesInRealTimeAndPaints();
    void noUsableAdapterTakesTheExitPath();
    void aboutItemInContextMenuAndOnF1();
    void everyTextFitsItsRectangle();
    void informationShowsTheSelectedBoard();
    void linesSayWhereTheirBoardWasHeard();
    void terminatingLineWarnsThenEnds();
    void configureClick_data();
    void configureClick();
    void saveListWritesTheLastScan_data();
    void saveListWritesTheLastScan();
    void saveListFailureIsReported();
};

void TestMainWindow::initTestCase() { QApplication::setApplicationName("Quorvane"); }

// The values of a row are streamed in the order of the addColumn calls, and QFETCH finds a column
// by its name and type. A new column therefore needs a value at the same place in every row and a
// matching QFETCH in stateTable. The columns scan, information, configure and exit say whether
// that button is enabled.
void TestMainWindow::stateTable_data() {
    QTest::addColumn<Reach>("reach");
    QTest::addColumn<bool>("scan");
    QTest::addColumn<bool>("information");
    QTest::addColumn<bool>("configure");
    QTest::addColumn<bool>("exit");
    QTest::addColumn<bool>("statusShown");
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<QStringList>("told");
    QTest::addColumn<bool>("saveList");  // the context menu's item

    const QStringList none;
    const QStringList noBoards{"No devices found"};
    // The status text is compared even where the label is hidden: it holds "Scanning..." before
    // the first scan and keeps it after a completed one. Only statusShown tells these rows from
    // the one in which a scan is running.
    QTest::newRow("started, no scan yet") << Reach::Started << true << false << false << true
                                          << false << "Scanning..." << none << false;
    QTest::newRow("scanning") << Reach::Scanning << false << false << false << true << true
                              << "Scanning..." << none << false;
    QTest::newRow("scan complete, a device line selected")
        << Reach::BoardsFound << true << true << true << true << false << "Scanning..." << none
        << true;
    // Information and Configure act on a device only: an error line selected offers neither.
    QTest::newRow("scan complete, an error line selected")
        << Reach::ErrorLineLast << true << false << false << true << false << "Scanning..." << none
        << true;
    QTest::newRow("scan complete, the log is empty")
        << Reach::NoReply << true << false << false << true << false << "Scanning..." << noBoards
        << true;
    // Error lines are no devices: the box still comes.
    QTest::newRow("scan complete, error lines only")
        << Reach::OnlyErrorLines << true << false << false << true << false << "Scanning..."
        << noBoards << true;
    // Differs from a scan that finds nothing: no "No devices found" box comes, Scan is not offered
    // again, and the status label is visible but empty.
    QTest::newRow("scan failed to set up its socket")
        << Reach::SetupFailed << false << false << false << true << true << "" << none << false;
    // No request could leave (no route, a firewall): the scan completes all the same.
    QTest::newRow("scan whose request could not leave")
        << Reach::SendFailed << true << false << false << true << false << "Scanning..." << noBoards
        << true;
    // During a scan the other buttons are off already, and Exit goes off on top. In the next row
    // they stay as the finished scan left them, so Exit is the only button that changes.
    QTest::newRow("exiting during a scan") << Reach::ExitDuringScan << false << false << false
                                           << false << true << "Quitting..." << none << false;
    QTest::newRow("exiting after a scan") << Reach::ExitAfterBoards << true << true << true << false
                                          << true << "Quitting..." << none << true;
}

// Brings a window into the state the row names, through the fake network and real clicks, then
// compares all its buttons, the status label, the boxes and the save item at once.
void TestMainWindow::stateTable() {
    QFETCH(Reach, reach);
    QFETCH(bool, scan);
    QFETCH(bool, information);
    QFETCH(bool, configure);
    QFETCH(bool, exit);
    QFETCH(bool, statusShown);
    QFETCH(QString, statusText);
    QFETCH(QStringList, told);
    QFETCH(bool, saveList);

    Harness h;
    // The script is applied to the transport that a scan makes, so for Started, where nobody
    // clicks Scan, it does not run at all.
    h.tools.script = [reach](FakeTransport& t) {
        switch (reach) {
            case Reach::Scanning:
            case Reach::ExitDuringScan:
                // With no replies queued, the transport waits until it is cancelled. The scan is
                // thus sure to be running still when the checks below are made, however slow the
                // machine.
                t.blockWhenIdle = true;
                break;
            case Reach::BoardsFound:
            case Reach::ExitAfterBoards:
                t.AddReply(
                    Duration{100},
                    Board{.mac = MAC_A, .serialNumber = "ZQ24000017", .deviceName = "Boiler room"}
                        .Wire());
                t.AddReply(
                    Duration{300},
                    Board{.mac = MAC_B, .serialNumber = "ZQ24000018", .deviceName = "Gate"}.Wire());
                break;
            case Reach::ErrorLineLast:
                t.AddReply(
                    Duration{100},
                    Board{.mac = MAC_A, .serialNumber = "ZQ24000017", .deviceName = "Boiler room"}
                        .Wire());
                t.AddError(Duration{200}, EIO);
                break;
            case Reach::OnlyErrorLines:
                // Neither entry counts as a board: one is a receive error, the other a datagram of
                // 60 zero bytes. So the log gets lines while the list of boards stays empty, and
                // the box has to go by the boards.
                t.AddError(Duration{200}, EIO);
                t.AddDatagram(Duration{1500}, std::vector<std::uint8_t>(60, 0));
                break;
            case Reach::SetupFailed:
                // The error number decides the text checked further down: EMFILE reads "Too many
                // open files", and ENETUNREACH in the SendFailed case "Network is unreachable".
                t.openFailure = SetupFailure{SetupFailure::Step::Socket, EMFILE};
                break;
            case Reach::SendFailed:
                t.sendError = ENETUNREACH;
                break;
            // Listed although they do nothing, and with no default, so that a compiler which warns
            // about unhandled enumerators points here when Reach grows.
            case Reach::Started:
            case Reach::NoReply:
                break;
        }
    };
    QVERIFY(h.Start());
    MainWindow& w = *h.window;
    switch (reach) {
        case Reach::Started:
            break;
        case Reach::Scanning:
            h.ClickScan();
            break;
        // Two clicks with no wait for the scan's end between them, since the blocked transport
        // would never let it end by itself.
        case Reach::ExitDuringScan:
            h.ClickScan();
            QTest::mouseClick(h.Button("btnExit"), Qt::LeftButton);
            break;
        case Reach::ExitAfterBoards:
            QVERIFY(h.Scan());
            QTest::mouseClick(h.Button("btnExit"), Qt::LeftButton);
            break;
        // Scan's wait fits the failed set-up and the failed send too: in both cases the window
        // stops scanning and Scan returns true.
        default:
            QVERIFY(h.Scan());
            break;
    }

    QCOMPARE(h.Button("btnScan")->isEnabled(), scan);
    QCOMPARE(h.Button("btnInformation")->isEnabled(), information);
    QCOMPARE(h.Button("btnConfigure")->isEnabled(), configure);
    QCOMPARE(h.Button("btnExit")->isEnabled(), exit);
    // isVisibleTo asks whether the label would be seen if the window were, so the answer is about
    // the label's own hidden state and not about the window.
    QCOMPARE(h.Status()->isVisibleTo(&w), statusShown);
    QCOMPARE(h.Status()->text(), statusText);
    QCOMPARE(h.notice.Tells(), told);
    QCOMPARE(h.notice.Warnings(), QStringList());
    QCOMPARE(w.findChild<QAction*>("actionSaveList")->isEnabled(), saveList);
    // "No devices found" has an empty caption.
    for (const RecordingNotice::Box& box : h.notice.shown) QVERIFY(box.withoutCaption);
    if (reach == Reach::SetupFailed) {
        QCOMPARE(h.Lines(), QStringList{"socket() error = Too many open files"});
    }
    if (reach == Reach::SendFailed) {
        QCOMPARE(h.Lines(), QStringList{"sendto(-1) error = Network is unreachable"});
        // Scan is offered again, and works once the request can leave.
        h.tools.script = [](FakeTransport& t) { t.AddReply(Duration{100}, Board{}.Wire()); };
        // A new scan makes a new transport, so the script replaced just above, which sets no
        // sendError, holds from here on.
        QVERIFY(h.Scan());
        QCOMPARE(h.window->Boards().Size(), 1u);
        QVERIFY(h.Button("btnConfigure")->isEnabled());
    }
}

// Checks the window as the user first meets it: frame, size, place, focus and tab order, all
// before any action.
void TestMainWindow::startsSkinnedCentredWithExitFocused() {
    Harness h;
    QVERIFY(h.Start());
    MainWindow& w = *h.window;
    QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(w.HasBitmap());
    QCOMPARE(w.size(), QSize(627, 436));
    // The available area leaves out panels and docks, so the window is centred in the part of the
    // screen a program can use and not in the whole of it.
    QCOMPARE(w.geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
    QCOMPARE(QApplication::focusWidget(), h.Button("btnExit"));
    QVERIFY(h.Button("btnExit")->isDefault());
    // The layout's tab order: Exit, log, Scan, Configure, Information.
    QStringList order;
    const QStringList controls{"btnExit", "ctlLog", "btnScan", "btnConfigure", "btnInformation"};
    QWidget* widget = h.Button("btnExit");
    // The focus chain is a ring through all widgets of the window, including ones that take no
    // focus, so names outside the list are passed over. The walk starts at Exit and stops on
    // coming back to it, which makes Exit the first entry of order.
    do {
        if (controls.contains(widget->objectName())) order << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != h.Button("btnExit"));
    QCOMPARE(order, controls);
    QCOMPARE(h.Log()->TabStopPixels(), (QList<int>{2, 68, 135, 210, 308, 345}));
    QCOMPARE(h.tools.made, 0);  // no scan before the user asks
}

// Listing line by line froze the window and, past 20,000 boards, lost lines.
void TestMainWindow::burstOfRepliesListsEveryLineInOrder() {
    // The number i goes into the last two bytes of the MAC, 300 becoming 01 2C, so 65536 is the
    // most boards that can have distinct addresses here. One more would repeat the first MAC and
    // bring in the handling of shared addresses.
    constexpr int BOARDS = 65536;
    const auto boardAt = [](int i) {
        MacAddress mac = BOARD_MAC;
        mac[3] = 0x80;
        mac[4] = static_cast<std::uint8_t>(i >> 8);
        mac[5] = static_cast<std::uint8_t>(i);
        // Longer names now and then, so that the widest line comes late.
        return Board{
            .mac = mac,
            .serialNumber = "ZQ" + std::to_string(24000000 + i),
            .deviceName = i % 9973 == 0 ? std::string(26, 'W') : "Bay " + std::to_string(i)};
    };
    Harness h;
    h.tools.script = [&](FakeTransport& t) {
        // Twenty a millisecond, all within the window: many replies per read.
        for (int i = 0; i < BOARDS; ++i) {
            // Board 0 answers at 1 ms and board 65535 at 1 + 3276 = 3277 ms on the fake clock.
            t.AddReply(Duration{1 + i / 20}, boardAt(i).Wire());
        }
    };
    QVERIFY(h.Start());
    h.ClickScan();
    // Harness::Scan gives up after five seconds, so this test clicks for itself and allows two
    // minutes.
    QVERIFY(QTest::qWaitFor([&] { return !h.window->IsScanning(); }, 120000));

    QCOMPARE(h.Log()->Count(), BOARDS);
    int widest = 0;
    for (int i = 0; i < BOARDS; ++i) {
        // The expected text is computed afresh from the board's number, so a lost, doubled or
        // swapped line shows up at its own row. The first difference ends the test with that row
        // in the message.
        const std::string expected = BoardLine::Text(boardAt(i).Record());
        if (h.Log()->LineText(i).toStdString() != expected) {
            QFAIL(qPrintable(QStringLiteral("line %1: %2").arg(i).arg(h.Log()->LineText(i))));
        }
        // Rows 0, 9973, 19946 and so on up to 59838 carry the name of 26 letters W. Measuring
        // these few is enough to learn the widest line, which MaxExtent has to match below
        // although most of the log came before the last of them.
        if (i % 9973 == 0) widest = std::max(widest, h.Log()->LineWidth(i));
    }
    QCOMPARE(h.Log()->CurrentRow(), BOARDS - 1);
    // With no error lines in the log, the tag of a row equals its number; the last row must
    // therefore lead to the last board, whose serial number ends in 24065535.
    QCOMPARE(h.Log()->BoardTagAt(BOARDS - 1), std::optional<int>(BOARDS - 1));
    QCOMPARE(h.Log()->MaxExtent(), widest);
    QCOMPARE(FieldBytes(h.window->SelectedRecord()->serialNumber, ENET_SERIAL_LEN),
             "ZQ" + std::to_string(24000000 + BOARDS - 1));
}

// Boards on a second network were never found, and a board that answered twice had two lines.
void TestMainWindow::everyNetworkScannedEachBoardOnceConfiguredWhereHeard() {
    Harness h;
    h.interfaces = {Interface("lo", 1, 0x7F000001u), Interface("lan0", 2, 0xC0000201u),
                    Interface("lan1", 3, 0xC6336401u)};
    const Ipv4Endpoint fromA{0xC000020Au, ENET_UDP_PORT};
    const Ipv4Endpoint fromB{0xC633640Au, ENET_UDP_PORT};
    const BoardRecord boardA = Board{.mac = MAC_A, .deviceName = "On both"}.Wire();
    const BoardRecord boardB = Board{.mac = MAC_B, .deviceName = "Second net"}.Wire();
    h.tools.script = [&](FakeTransport& t) {
        // The last argument is the index of the interface on which the reply arrives. Board A
        // comes twice on 2 and once on 3, always from one address with one record, and has to end
        // as a single entry that names both networks.
        t.AddReply(Duration{10}, boardA, fromA, 2);
        t.AddReply(Duration{20}, boardA, fromA, 2);  // a duplicate
        t.AddReply(Duration{30}, boardB, fromB, 3);
        t.AddReply(Duration{40}, boardA, fromA, 3);  // the same board on the other network
    };
    QVERIFY(h.Start());
    QVERIFY(h.Scan());
    QCOMPARE(h.tools.last->sentVia, (std::vector<unsigned>{2, 3}));
    // With all networks chosen, a request goes to the limited broadcast address on each network
    // and the interface index alone tells them apart.
    QCOMPARE(h.tools.last->sentTo.front().address, IPV4_LIMITED_BROADCAST);
    QCOMPARE(h.Lines().size(), 2);
    QVERIFY(h.Lines()[0].endsWith("\tOn both"));
    QVERIFY(h.Lines()[1].endsWith("\tSecond net"));
    QCOMPARE(h.window->Boards().Entries()[0].interfaces,
             (std::vector<std::string>{"lan0", "lan1"}));

    struct Row {
        int line;
        std::vector<unsigned> via;
    };
    for (const Row& row : {Row{1, {3}}, Row{0, {2, 3}}}) {
        // Cleared so that the list holds the sends of this round's command and nothing from the
        // round before.
        h.configSentVia.clear();
        h.ClickRow(row.line);
        // The dialog is accepted and the command sent within this click. The wait for the rescan
        // then turns on Scan being enabled again: in the second round tools.made has reached 2
        // already, before the new rescan has even begun.
        QTest::mouseClick(h.Button("btnConfigure"), Qt::LeftButton);
        QCOMPARE(h.configSentVia, row.via);
        // The rescan looks where the command went.
        QTRY_VERIFY(h.tools.made >= 2 && !h.window->IsScanning() &&
                    h.Button("btnScan")->isEnabled());
        QCOMPARE(h.tools.last->sentVia, row.via);
    }
    // A scan of the user's own goes through every network again.
    QVERIFY(h.Scan());
    QCOMPARE(h.tools.last->sentVia, (std::vector<unsigned>{2, 3}));
}

// Two boards with one MAC both took the first one's settings: an address conflict on the floor.
void TestMainWindow::boardsSharingAMacAreMarkedAndNotConfigured() {
    Harness h;
    h.tools.script = [](FakeTransport& t) {
        t.AddReply(Duration{10}, Board{.mac = MAC_A, .deviceName = "Original"}.Wire(),
                   {0xC0A8000Au, ENET_UDP_PORT});
        t.AddReply(Duration{20}, Board{.mac = MAC_B, .deviceName = "Alone"}.Wire());
        t.AddReply(Duration{30}, Board{.mac = MAC_A, .deviceName = "Clone"}.Wire(),
                   {0xC0A8000Bu, ENET_UDP_PORT});
    };
    QVERIFY(h.Start());
    QVERIFY(h.Scan());
    // Both lines bear the mark, the first one too, although nothing was wrong yet when its reply
    // arrived: the mark has to be added to a line once the second reply is known.
    const QString mark = "  (!) 2 boards answered with MAC 00-50-C2-3A-7F-01";
    QCOMPARE(h.Lines().size(), 3);
    QVERIFY2(h.Lines()[0].endsWith("\tOriginal" + mark), qPrintable(h.Lines()[0]));
    QVERIFY(h.Lines()[1].endsWith("\tAlone"));
    QVERIFY2(h.Lines()[2].endsWith("\tClone" + mark), qPrintable(h.Lines()[2]));

    for (int row : {0, 2}) {
        // Each round counts its own boxes, so the one from the round before is removed first.
        h.notice.shown.clear();
        h.ClickRow(row);
        QTest::mouseClick(h.Button("btnConfigure"), Qt::LeftButton);
        QCOMPARE(h.notice.shown.size(), 1);
        QCOMPARE(h.notice.shown[0].caption, QStringLiteral("Ambiguous MAC Address"));
        QVERIFY(h.notice.shown[0].text.startsWith("2 boards answered with MAC 00-50-C2-3A-7F-01"));
        // The refusal has to come before the dialog and before any socket. As no command went out
        // there is no rescan to wait for either, and Scan remains on offer.
        QCOMPARE(h.configTransportsMade, 0);
        QVERIFY(h.dialogsRun.isEmpty());
        QVERIFY(h.Button("btnScan")->isEnabled());
    }
    // The board alone with its MAC is configured as ever.
    h.ClickRow(1);
    QTest::mouseClick(h.Button("btnConfigure"), Qt::LeftButton);
    // Still zero after both refusals, so one here is this board's command.
    QCOMPARE(h.configTransportsMade, 1);
}

// Two scans of 65,536 boards at once: one listed 49,495 with no word of the loss.
void TestMainWindow::repliesTheSystemDroppedAreSaid() {
    Harness h;
    h.tools.script = [](FakeTransport& t) {
        t.AddReply(Duration{10}, Board{.mac = MAC_A}.Wire());
        t.droppedTotal = 7;
    };
    QVERIFY(h.Start());
    QVERIFY(h.Scan());
    QCOMPARE(h.Lines().size(), 2);
    // Built with the program's own function, so the test fixes the number and the place of the
    // line, after the boards, but not its wording.
    QCOMPARE(h.Lines()[1], QString::fromStdString(DroppedRepliesText(7)));
    // The line stands for no board, so it must carry no tag; otherwise selecting it would offer
    // Information and Configure for some board.
    QCOMPARE(h.Log()->BoardTagAt(1), std::nullopt);
}

// Each step uses two windows on one settings file: the first makes the choice, the second shows by
// its scan what was kept. The first is still open when the second starts, so the choice has to
// reach the file when it is made and not when the window closes.
void TestMainWindow::networkChosenInTheMenuIsRemembered() {
    QTemporaryDir dir;
    const QString file = dir.filePath("kept.ini");
    struct Step {
        const char* item;           // chosen in the first window, or nothing
        std::vector<unsigned> via;  // the next window's scan
    };
    // The steps build on each other through the file. The second chooses nothing and must find
    // lan1 still kept from the first, and the third undoes it.
    for (const Step& step :
         {Step{"lan1", {3}}, Step{nullptr, {3}}, Step{"&All networks", {2, 3}}}) {
        Harness h;
        h.interfaces = {Interface("lan0", 2, 0xC0000201u), Interface("lan1", 3, 0xC6336401u)};
        h.settingsFile = file;
        QVERIFY(h.Start());
        if (step.item != nullptr) {
            auto* menu = h.window->findChild<QMenu*>("networkMenu");
            QVERIFY(menu != nullptr);
            // Emitting the signal does what opening the menu would do to its items, without a
            // popup that somebody would have to close.
            emit menu->aboutToShow();
            QStringList items;
            QAction* chosen = nullptr;
            for (QAction* item : menu->actions()) {
                items << item->text();
                if (item->text() == step.item) chosen = item;
            }
            QCOMPARE(items, (QStringList{"&All networks", "lan0", "lan1", "", "&Address..."}));
            QVERIFY(chosen != nullptr);
            chosen->trigger();
        }
        Harness next;
        next.interfaces = h.interfaces;
        next.settingsFile = file;
        QVERIFY(next.Start());
        QVERIFY(next.Scan());
        QCOMPARE(next.tools.last->sentVia, step.via);
    }
}

namespace {

// The network menu as the user opens it: its items, and the one checked.
QStringList MenuItems(MainWindow& window, QString* checked = nullptr) {
    auto* menu = window.findChild<QMenu*>("networkMenu");
    // The items are prepared in answer to this signal, so it has to come before they are read.
    emit menu->aboutToShow();
    QStringList items;
    for (QAction* item : menu->actions()) {
        items << item->text();
        // Leaves the string untouched when no item is checked, and keeps the last one if several
        // are. Whether exactly one is checked has to be counted separately, as
        // networkMenuOpenedAgainKeepsOneGroup does.
        if (checked != nullptr && item->isChecked()) *checked = item->text();
    }
    return items;
}

// Finds the first item whose text begins with the given one, so "&Address" also matches "&Address
// 10.0.0.9...". The menu is opened anew first; use the pointer before the next call of MenuItems,
// which may replace the items. Null when nothing matches.
QAction* MenuItem(MainWindow& window, const QString& text) {
    MenuItems(window);
    for (QAction* item : window.findChild<QMenu*>("networkMenu")->actions()) {
        if (item->text().startsWith(text)) return item;
    }
    return nullptr;
}

}  // namespace

void TestMainWindow::aChoiceThatCannotBeSavedSaysSo() {
    // Fault: a settings file that could not be written lost the choice without a word.
    QTemporaryDir dir;
    // A file where the settings' folder should be: no user, root included, can write there.
    QFile blocker(dir.filePath("home"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString file = dir.filePath("home/kept.ini");
    Harness h;
    h.interfaces = {Interface("lan0", 2, 0xC0000201u), Interface("lan1", 3, 0xC6336401u)};
    h.settingsFile = file;
    QVERIFY(h.Start());
    MenuItem(*h.window, "lan1")->trigger();
    // The attempt to save is made within the trigger, so its warning is there at once, and there
    // is one box for one choice.
    QCOMPARE(h.notice.Warnings().size(), 1);
    QVERIFY2(h.notice.Warnings()[0].contains(file), qPrintable(h.notice.Warnings()[0]));
    // The choice still holds for this window.
    QVERIFY(h.Scan());
    QCOMPARE(h.tools.last->sentVia, std::vector<unsigned>{3});
}

// Regression: each opening of the menu left the group of the items before it behind, one more
// object per right-click for as long as the window lives.
void TestMainWindow::networkMenuOpenedAgainKeepsOneGroup() {
    Harness h;
    h.interfaces = {Interface("lan0", 2, 0xC0000201u), Interface("lan1", 3, 0xC6336401u)};
    QVERIFY(h.Start());
    auto* menu = h.window->findChild<QMenu*>("networkMenu");
    QVERIFY(menu != nullptr);
    // More than one opening is needed, since a group left behind would show only from the second
    // opening on. The checks are the same each time, so that an opening changes nothing the user
    // sees.
    for (int opening = 1; opening <= 3; ++opening) {
        QString checked;
        QCOMPARE(MenuItems(*h.window, &checked),
                 (QStringList{"&All networks", "lan0", "lan1", "", "&Address..."}));
        QCOMPARE(checked, QStringLiteral("&All networks"));
        QCOMPARE(menu->findChildren<QActionGroup*>().size(), 1);
    }
    // The one group still makes the items exclusive.
    QAction* lan1 = MenuItem(*h.window, "lan1");
    QVERIFY(lan1 != nullptr);
    lan1->trigger();
    QString checked;
    MenuItems(*h.window, &checked);
    QCOMPARE(checked, QStringLiteral("lan1"));
    // The checked name alone would not reveal a second checked item, so they are counted.
    int checkedCount = 0;
    for (QAction* item : menu->actions()) checkedCount += item->isChecked() ? 1 : 0;
    QCOMPARE(checkedCount, 1);
}

// Each row acts in one window and checks the next, on one settings file: the choices follow
// one another as a user makes them.
void TestMainWindow::addressChosenInTheMenuIsRemembered() {
    QTemporaryDir dir;
    const QString file = dir.filePath("kept.ini");
    const Ipv4Endpoint everywhere{IPV4_LIMITED_BROADCAST, ENET_UDP_PORT};
    const Ipv4Endpoint directed{0xC0A801FFu, ENET_UDP_PORT};
    const Ipv4Endpoint oneBoard{0x0A000009u, ENET_UDP_PORT};
    struct Step {
        const char* name;
        // Matched by its beginning through MenuItem. Null leaves the menu alone, so that the row
        // checks what the file already holds.
        const char* item;   // chosen in the first window, or nothing
        const char* typed;  // into the address dialog
        bool ok;            // or Cancel
        // What the dialog shows before anything is typed, which is the address kept so far. Empty
        // when none is kept, and in rows that open no dialog.
        const char* prefilled;
        QStringList warnings;
        // The three kinds of choice differ in these two columns. An address is sent to once, with
        // interface index 0. An interface gets the limited broadcast through its own index. All
        // networks give one limited broadcast per interface, here through 2 and 3.
        std::vector<Ipv4Endpoint> sentTo;  // the next window's scan
        std::vector<unsigned> via;
        const char* checked;  // the next window's menu
    };
    const Step steps[] = {
        {"a directed broadcast typed",
         "&Address",
         "192.168.1.255",
         true,
         "",
         {},
         {directed},
         {0},
         "&Address 192.168.1.255..."},
        {"kept over a restart",
         nullptr,
         "",
         true,
         "",
         {},
         {directed},
         {0},
         "&Address 192.168.1.255..."},
        {"the shorthand refused, the choice kept",
         "&Address",
         "10.0.1",
         true,
         "192.168.1.255",
         {"'10.0.1' is not a dotted IPv4 address (four numbers 0-255, e.g. 192.168.1.255)"},
         {directed},
         {0},
         "&Address 192.168.1.255..."},
        {"nothing typed refused",
         "&Address",
         "",
         true,
         "192.168.1.255",
         {"'' is not a dotted IPv4 address (four numbers 0-255, e.g. 192.168.1.255)"},
         {directed},
         {0},
         "&Address 192.168.1.255..."},
        {"cancelled: the choice kept",
         "&Address",
         "10.0.0.9",
         false,
         "192.168.1.255",
         {},
         {directed},
         {0},
         "&Address 192.168.1.255..."},
        {"one board's address, spaces around it",
         "&Address",
         " 10.0.0.9 ",
         true,
         "192.168.1.255",
         {},
         {oneBoard},
         {0},
         "&Address 10.0.0.9..."},
        {"an interface instead", "lan1", "", true, "", {}, {everywhere}, {3}, "lan1"},
        {"an address after an interface",
         "&Address",
         "10.0.0.9",
         true,
         "",
         {},
         {oneBoard},
         {0},
         "&Address 10.0.0.9..."},
        {"all networks again",
         "&All networks",
         "",
         true,
         "",
         {},
         {everywhere, everywhere},
         {2, 3},
         "&All networks"},
    };
    for (const Step& step : steps) {
        Harness h;
        h.interfaces = {Interface("lan0", 2, 0xC0000201u), Interface("lan1", 3, 0xC6336401u)};
        h.settingsFile = file;
        QString prefilled;
        // A failing QVERIFY in here returns from the lambda and not from the test, which then goes
        // on to the checks below.
        h.atDialog = [&](QDialog& dialog) {
            auto* input = qobject_cast<QInputDialog*>(&dialog);
            QVERIFY(input != nullptr);
            // Read before the typed text replaces it.
            prefilled = input->textValue();
            // Typed in the row that cancels too, so that the row shows the text being dropped
            // although it was a valid address.
            input->setTextValue(QString::fromLatin1(step.typed));
        };
        h.userPressesOk = step.ok;
        QVERIFY(h.Start());
        if (step.item != nullptr) {
            QAction* item = MenuItem(*h.window, QString::fromLatin1(step.item));
            QVERIFY2(item != nullptr, step.name);
            item->trigger();
        }
        // Only the address item opens a dialog; choosing an interface or all networks must take
        // effect without one.
        const bool asked = step.item != nullptr && QString(step.item) == "&Address";
        QCOMPARE(h.dialogsRun, asked ? QStringList{"addressDlg"} : QStringList{});
        QCOMPARE(prefilled, QString::fromLatin1(step.prefilled));
        QCOMPARE(h.notice.Warnings(), step.warnings);
        QCOMPARE(h.tools.made, 0);  // choosing sends nothing

        // The first window is still open here, so this one sees the choice only if it was written
        // to the file at once.
        Harness next;
        next.interfaces = h.interfaces;
        next.settingsFile = file;
        QVERIFY(next.Start());
        QVERIFY(next.Scan());
        QVERIFY2(next.tools.last->sentTo == step.sentTo, step.name);
        QVERIFY2(next.tools.last->sentVia == step.via, step.name);
        QString checked;
        MenuItems(*next.window, &checked);
        QCOMPARE(checked, QString::fromLatin1(step.checked));
    }
}

// --interface and --broadcast are for this run: the choice kept from the menu waits beneath.
void TestMainWindow::commandLineChoiceOutranksTheRemembered() {
    struct Row {
        const char* name;
        const char* remembered;  // chosen in the menu of an earlier window
        TargetChoice given;      // on this window's command line
        std::vector<Ipv4Endpoint> sentTo;
        std::vector<unsigned> via;
    };
    const Row rows[] = {
        {"--broadcast over an interface kept",
         "lan1",
         {{}, {0x7F000001u}},
         {{0x7F000001u, ENET_UDP_PORT}},
         {0}},
        {"--interface over an address kept",
         "&Address",
         {{"lan0"}, {}},
         {{IPV4_LIMITED_BROADCAST, ENET_UDP_PORT}},
         {2}},
        {"neither: the address kept", "&Address", {}, {{0x0A000009u, ENET_UDP_PORT}}, {0}},
    };
    for (const Row& row : rows) {
        QTemporaryDir dir;
        const QString file = dir.filePath("kept.ini");
        {
            // This scope ends the earlier window before the next one starts, as two runs of the
            // program would follow each other.
            Harness h;
            h.interfaces = {Interface("lan0", 2, 0xC0000201u), Interface("lan1", 3, 0xC6336401u)};
            h.settingsFile = file;
            // Used in the rows that remember an address; choosing lan1 opens no dialog.
            h.atDialog = [](QDialog& dialog) {
                qobject_cast<QInputDialog*>(&dialog)->setTextValue("10.0.0.9");
            };
            QVERIFY(h.Start());
            MenuItem(*h.window, QString::fromLatin1(row.remembered))->trigger();
        }
        Harness h;
        h.interfaces = {Interface("lan0", 2, 0xC0000201u), Interface("lan1", 3, 0xC6336401u)};
        h.settingsFile = file;
        h.choice = row.given;
        QVERIFY(h.Start());
        QVERIFY(h.Scan());
        QVERIFY2(h.tools.last->sentTo == row.sentTo, row.name);
        QVERIFY2(h.tools.last->sentVia == row.via, row.name);
    }
}

// A chosen interface that does not exist, or exists but is down, must end in a line that names it
// and not in a scan of the other networks.
void TestMainWindow::unknownInterfaceChoiceSendsNothing() {
    struct Row {
        const char* name;
        std::vector<std::string> interfaces;
        std::vector<unsigned> via;  // empty: no scan ran
    };
    const Row rows[] = {
        {"one chosen", {"lan1"}, {3}},
        {"unknown", {"eth7"}, {}},
        {"down", {"lan2"}, {}},
    };
    for (const Row& row : rows) {
        Harness h;
        // Index 4 does not occur in any expected via: the interface is listed by the system, and
        // being down is all that keeps the scan from using it.
        NetworkInterface down = Interface("lan2", 4, 0xC0A80101u);
        down.up = false;
        h.interfaces = {Interface("lan0", 2, 0xC0000201u), Interface("lan1", 3, 0xC6336401u), down};
        h.choice.interfaces = row.interfaces;
        QVERIFY(h.Start());
        // True for the refused rows as well, where no scan runs; the checks below tell the cases
        // apart.
        QVERIFY(h.Scan());
        if (row.via.empty()) {
            QVERIFY2(h.Lines().size() == 1 && h.Lines()[0].contains(row.interfaces[0].c_str()),
                     qPrintable(h.Lines().join(" | ")));
            // No transport was made at all, so nothing can have been sent. Scan stays enabled,
            // unlike after a failed socket, so that the user can try again with another choice.
            QCOMPARE(h.tools.made, 0);
            QVERIFY(h.Button("btnScan")->isEnabled());
        } else {
            QCOMPARE(h.tools.last->sentVia, row.via);
        }
    }
}

// Follows three boards from their replies to the screen: first the text of the lines, then whether
// each field is drawn under its heading.
void TestMainWindow::scanListsBoardsUnderTheirHeadings() {
    Harness h;
    h.tools.script = [](FakeTransport& t) {
        t.AddReply(
            Duration{100},
            Board{.mac = MAC_A, .serialNumber = "ZQ24000017", .deviceName = "Boiler room"}.Wire());
        t.AddReply(
            Duration{200},
            Board{
                .mac = MAC_B, .serialNumber = "XK00000001", .deviceType = 77, .deviceName = "Spare"}
                .Wire());
        t.AddReply(
            Duration{900},
            Board{.mac = MAC_C, .serialNumber = "ZQ24000019", .deviceName = "Pump house"}.Wire());
    };
    QVERIFY(h.Start());
    QVERIFY(h.Scan());

    // The two tabs in a row skip one tab stop, so a line has four visible fields, as checked
    // below, although it has four tabs. The board of type 77 is listed like the others and differs
    // in its first field.
    QCOMPARE(h.Lines(), (QStringList{
                            "ZAQENET   \t\tZQ24000017\t00-50-C2-3A-7F-01\tBoiler room",
                            "Unknown    \t\tXK00000001\t00-50-C2-3A-7F-02\tSpare",
                            "ZAQENET   \t\tZQ24000019\t00-50-C2-3A-7F-03\tPump house",
                        }));
    QCOMPARE(h.tools.last->sentTo.size(), 1u);
    QCOMPARE(h.tools.last->sentTo.front(), (Ipv4Endpoint{0xC0A800FFu, ENET_UDP_PORT}));
    // Exactly one Close for the scan: neither left open nor closed again by the clean-up.
    QCOMPARE(h.tools.last->closes, 1);
    QCOMPARE(h.Log()->CurrentRow(), 2);  // each new line is selected
    QCOMPARE(FieldBytes(h.window->SelectedRecord()->serialNumber, ENET_SERIAL_LEN),
             std::string("ZQ24000019"));

    const char* headings[] = {"headingInterface", "headingSerial", "headingMac", "headingName"};
    for (int row = 0; row < h.Log()->Count(); ++row) {
        const QList<int> starts = h.Log()->FieldStarts(row);
        QCOMPARE(starts.size(), 4);
        for (int field = 0; field < 4; ++field) {
            // The field's start is measured in the log's viewport and the heading's in the window,
            // so the first is converted before the two are compared.
            const int x = h.Log()->viewport()->mapTo(h.window.get(), QPoint(starts[field], 0)).x();
            const int headingX = h.window->findChild<QLabel*>(headings[field])->x();
            QVERIFY2(std::abs(x - headingX) <= 8,
                     qPrintable(QStringLiteral("row %1 field %2 at %3, heading at %4")
                                    .arg(row)
                                    .arg(field)
                                    .arg(x)
                                    .arg(headingX)));
        }
    }
}

// Regression: the device for a line was found by counting lines, so after an error line
// Information and Configure acted on the next board.
void TestMainWindow::errorLinesMapToNoBoard() {
    Harness h;
    h.tools.script = [](FakeTransport& t) {
        t.AddReply(Duration{100},
                   Board{.mac = MAC_A, .serialNumber = "ZQ00000001", .deviceName = "One"}.Wire());
        // The error lines stand between boards on purpose. From here on a row's number and the
        // board's number differ: row 2 shows the second board and row 4 the third.
        t.AddError(Duration{200}, EIO);
        t.AddReply(Duration{1300},
                   Board{.mac = MAC_B, .serialNumber = "ZQ00000002", .deviceName = "Two"}.Wire());
        t.AddDatagram(Duration{1400}, std::vector<std::uint8_t>(118, 0));  // too long
        t.AddReply(Duration{1500},
                   Board{.mac = MAC_C, .serialNumber = "ZQ00000003", .deviceName = "Three"}.Wire());
    };
    QVERIFY(h.Start());
    QVERIFY(h.Scan());
    QCOMPARE(h.Log()->Count(), 5);
    QCOMPARE(h.Lines()[1], QStringLiteral("recvfrom(-1) error = Input/output error"));
    QCOMPARE(h.Lines()[3], QStringLiteral("recvfrom(-1) error = Message too long"));

    // Row 2 is the telling one: taking it as an index into the boards would give ZQ00000003
    // instead of ZQ00000002.
    const struct {
        int row;
        const char* serial;  // nullptr: the line shows no device
    } rows[] = {
        {0, "ZQ00000001"}, {1, nullptr}, {2, "ZQ00000002"}, {3, nullptr}, {4, "ZQ00000003"}};
    for (const auto& row : rows) {
        h.ClickRow(row.row);
        // An error line can be selected like any other; what it lacks is a board, so
        // SelectedRecord is empty and both device buttons go off.
        QCOMPARE(h.Log()->CurrentRow(), row.row);
        const std::optional<BoardRecord> device = h.window->SelectedRecord();
        QCOMPARE(device.has_value(), row.serial != nullptr);
        if (device)
            QCOMPARE(FieldBytes(device->serialNumber, ENET_SERIAL_LEN), std::string(row.serial));
        QCOMPARE(h.Button("btnInformation")->isEnabled(), row.serial != nullptr);
        QCOMPARE(h.Button("btnConfigure")->isEnabled(), row.serial != nullptr);
    }
    QCOMPARE(h.notice.Tells(), QStringList());
}

// Regression: a selection of line 0 or 1 was moved to line 2, so the first two boards of a
// scan with three or more could not be chosen.
void TestMainWindow::firstTwoBoardsCanBeSelected() {
    Harness h;
    h.tools.script = [](FakeTransport& t) {
        t.AddReply(Duration{100},
                   Board{.mac = MAC_A, .serialNumber = "ZQ00000001", .deviceName = "One"}.Wire());
        t.AddReply(Duration{200},
                   Board{.mac = MAC_B, .serialNumber = "ZQ00000002", .deviceName = "Two"}.Wire());
        t.AddReply(Duration{300},
                   Board{.mac = MAC_C, .serialNumber = "ZQ00000003", .deviceName = "Three"}.Wire());
        t.AddReply(Duration{400},
                   Board{.mac = MAC_D, .serialNumber = "ZQ00000004", .deviceName = "Four"}.Wire());
    };
    QVERIFY(h.Start());
    QVERIFY(h.Scan());
    // The scan leaves the last line selected, so each of these clicks has to move the selection.
    // Row 0 expects ZQ00000001, row 1 ZQ00000002.
    for (int row : {0, 1}) {
        h.ClickRow(row);
        QCOMPARE(h.Log()->CurrentRow(), row);
        QCOMPARE(FieldBytes(h.window->SelectedRecord()->serialNumber, ENET_SERIAL_LEN),
                 "ZQ0000000" + std::to_string(row + 1));
    }
    // The keyboard has to reach the first line as well: from row 1, one step up.
    QTest::keyClick(h.Log(), Qt::Key_Up);
    QCOMPARE(h.Log()->CurrentRow(), 0);
}

// The log, the boards and the selection each have to start afresh with a new scan; a board kept in
// one of them would pair lines with the wrong device.
void TestMainWindow::newScanReplacesTheLastOne() {
    Harness h;
    int scans = 0;
    h.tools.script = [&scans](FakeTransport& t) {
        // The script runs once for each scan's transport, so counting its calls tells the first
        // scan from the second.
        if (++scans == 1) {
            t.AddReply(
                Duration{100},
                Board{.mac = MAC_A, .serialNumber = "ZQ00000001", .deviceName = "One"}.Wire());
            t.AddReply(
                Duration{200},
                Board{.mac = MAC_B, .serialNumber = "ZQ00000002", .deviceName = "Two"}.Wire());
        } else {
            t.AddReply(
                Duration{100},
                Board{.mac = MAC_C, .serialNumber = "ZQ00000009", .deviceName = "Nine"}.Wire());
        }
    };
    QVERIFY(h.Start());
    QVERIFY(h.Scan());
    QVERIFY(h.Scan());
    QCOMPARE(h.Lines(), QStringList{"ZAQENET   \t\tZQ00000009\t00-50-C2-3A-7F-03\tNine"});
    QCOMPARE(h.window->Boards().Size(), 1u);
    QCOMPARE(FieldBytes(h.window->Boards().Entries()[0].record.serialNumber, ENET_SERIAL_LEN),
             std::string("ZQ00000009"));
    QCOMPARE(FieldBytes(h.window->SelectedRecord()->serialNumber, ENET_SERIAL_LEN),
             std::string("ZQ00000009"));
}

void TestMainWindow::closingDuringAScan_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<bool>("exitEnabled");
    QTest::addColumn<int>("result");
    // There are two ways out. Exit and Enter accept the dialog, say "Quitting..." and switch Exit
    // off; Escape and closing the window reject it, say "Status: Exiting program" and leave Exit
    // enabled.
    QTest::newRow("Exit") << "exit"
                          << "Quitting..." << false << int(QDialog::Accepted);
    QTest::newRow("Enter on the log") << "enter"
                                      << "Quitting..." << false << int(QDialog::Accepted);
    QTest::newRow("Escape") << "escape"
                            << "Status: Exiting program" << true << int(QDialog::Rejected);
    QTest::newRow("window closed") << "close"
                                   << "Status: Exiting program" << true << int(QDialog::Rejected);
}

// The worker stops and is waited for without blocking the event loop; nothing reaches the log
// or the device list after the window has gone.
void TestMainWindow::closingDuringAScan() {
    QFETCH(QString, how);
    QFETCH(QString, statusText);
    QFETCH(bool, exitEnabled);
    QFETCH(int, result);

    Harness h;
    h.tools.script = [](FakeTransport& t) {
        t.blockWhenIdle = true;  // a quiet network: the scan waits until it is cancelled
        t.AddReply(Duration{0},
                   Board{.mac = MAC_A, .serialNumber = "ZQ00000001", .deviceName = "One"}.Wire());
        // Lies beyond the point where the fake blocks, so it must stay queued. It is the evidence
        // that the scan was cut short and not run to its end.
        t.AddReply(Duration{4000},
                   Board{.mac = MAC_B, .serialNumber = "ZQ00000002", .deviceName = "Two"}.Wire());
    };
    QVERIFY(h.Start());
    MainWindow& w = *h.window;
    h.ClickScan();
    // Closing begins once the first board is listed, so there is something in the list that
    // closing has to clear.
    QTRY_COMPARE(h.Log()->Count(), 1);
    QVERIFY(w.IsScanning());

    if (how == "exit") {
        QTest::mouseClick(h.Button("btnExit"), Qt::LeftButton);
    } else if (how == "enter") {
        // Enter is pressed with the focus on the log, to show that the key reaches the same exit
        // as the button even from there.
        h.Log()->setFocus();
        QTest::keyClick(h.Log(), Qt::Key_Return);
    } else if (how == "escape") {
        QTest::keyClick(&w, Qt::Key_Escape);
    } else {
        w.close();
    }
    // The status comes first; the worker is stopped and joined within the pause, the window
    // waiting in its event loop.
    QVERIFY(w.IsQuitting());
    QCOMPARE(h.Status()->text(), statusText);
    QCOMPARE(h.Button("btnExit")->isEnabled(), exitEnabled);
    // The worker ends although closingClock has not moved: stopping it depends on the cancel and
    // not on the pause running out.
    QTRY_VERIFY(!w.IsScanning());
    QCOMPARE(h.tools.last->closes, 1);
    QCOMPARE(h.tools.last->Pending(), 1u);  // the late reply was never read
    // One millisecond short of the two seconds. The scan is long over by now, and still the window
    // has to stay until the pause has passed.
    h.PassClosingPause(1999);
    QVERIFY(w.isVisible());
    QVERIFY(!w.IsClosed());

    h.closingClock->Advance(Duration{1});
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(w.IsClosed());
    QCOMPARE(w.result(), result);
    QVERIFY(w.Boards().Empty());
    // The number itself does not matter here; it must merely not change while late events are
    // delivered.
    const int lines = h.Log()->Count();
    QTest::qWait(20);
    QCOMPARE(h.Log()->Count(), lines);
    QVERIFY(w.Boards().Empty());
    QCOMPARE(h.notice.Tells(), QStringList());  // no "No devices found" while closing
}

void TestMainWindow::closingWithoutAScanPauses_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<int>("result");
    QTest::newRow("Exit") << "exit"
                          << "Quitting..." << int(QDialog::Accepted);
    QTest::newRow("Escape") << "escape"
                            << "Status: Exiting program" << int(QDialog::Rejected);
}

// The window closed the moment no scan ran: 0.02 s after Escape.
void TestMainWindow::closingWithoutAScanPauses() {
    QFETCH(QString, how);
    QFETCH(QString, statusText);
    QFETCH(int, result);
    Harness h;
    QVERIFY(h.Start());
    if (how == "exit") {
        QTest::mouseClick(h.Button("btnExit"), Qt::LeftButton);
    } else {
        QTest::keyClick(h.window.get(), Qt::Key_Escape);
    }
    QCOMPARE(h.Status()->text(), statusText);
    // The same two-second limit as with a scan running, approached from both sides: still visible
    // at 1999 ms, gone after one more.
    h.PassClosingPause(1999);
    QVERIFY(h.window->isVisible());
    h.closingClock->Advance(Duration{1});
    QTRY_VERIFY(!h.window->isVisible());
    QCOMPARE(h.window->result(), result);
}

// The same in real time: the window paints throughout the pause and goes after it.
void TestMainWindow::closingPausesInRealTimeAndPaints() {
    Harness h;
    // Has to come before Start, where Make turns the empty optional into a null clock for the
    // window.
    h.closingClock.reset();
    QVERIFY(h.Start());
    QElapsedTimer clock;
    QList<qint64> paintedAt;
    // Declared after the clock and the list it refers to, so it is destroyed before them. The
    // clock starts only just before the click, which keeps the paints of the first showing out of
    // the list.
    EventTimes paints(*h.window, QEvent::Paint, clock, paintedAt);
    // The window is the timer's context, so the call is dropped should the window be destroyed
    // first.
    QTimer::singleShot(1000, h.window.get(), [&h] { h.window->update(); });
    clock.start();
    QTest::mouseClick(h.Button("btnExit"), Qt::LeftButton);
    // The pause takes two real seconds, so the limit leaves ample room for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!h.window->isVisible(), 10000);
    const qint64 closedAt = clock.elapsed();
    QVERIFY2(closedAt >= 2000, qPrintable(QString::number(closedAt)));
    // A paint asked for a second into the pause was done within it.
    QVERIFY2(std::any_of(paintedAt.begin(), paintedAt.end(), [](qint64 at) { return at >= 1000; }),
             qPrintable(QString::number(paintedAt.size())));
}

// Without a usable adapter the start is refused, yet the window still goes through the whole exit:
// warning, status, pause, then a finished dialog.
void TestMainWindow::noUsableAdapterTakesTheExitPath() {
    Harness h;
    h.adaptersUsable = false;
    QVERIFY(!h.Start());
    QCOMPARE(h.notice.Warnings(), QStringList{"Error obtaining network adapter information"});
    QVERIFY(!h.window->isVisible());
    QVERIFY(h.window->IsQuitting());
    QCOMPARE(h.Status()->text(), QStringLiteral("Quitting..."));
    // The Exit path, its pause included.
    QSignalSpy finished(h.window.get(), &QDialog::finished);
    h.PassClosingPause(1999);
    QVERIFY(!h.window->IsClosed());
    h.closingClock->Advance(Duration{1});
    // The window was never shown, so its visibility says nothing about the end; IsClosed does.
    QTRY_VERIFY(h.window->IsClosed());
    QCOMPARE(finished.size(), 1);
    QCOMPARE(h.window->result(), int(QDialog::Accepted));
    QCOMPARE(h.tools.made, 0);
}

void TestMainWindow::aboutItemInContextMenuAndOnF1() {
    Harness h;
    QVERIFY(h.Start());
    MainWindow& w = *h.window;
    auto* about = w.findChild<QAction*>("actionAbout");
    QVERIFY(about);
    // The title checked further down is a different text, so the menu item and the box's caption
    // have to be kept apart when either is changed.
    QCOMPARE(about->text(), QStringLiteral("&About ZAQ Ethernet Utility..."));

    // A right click on the background opens a menu holding the item.
    QList<QAction*> offered;
    bool popup = false;
    {
        // Has to be in place before the event is sent: offered and popup are checked right after
        // this block, so the menu must have been answered by then.
        const AnswerWhenShown<QMenu> user([&](QMenu& menu) {
            offered = menu.actions();
            popup = QApplication::activePopupWidget() == &menu;
            menu.close();
        });
        const QPoint onBackground(30, 300);
        QContextMenuEvent click(QContextMenuEvent::Mouse, onBackground,
                                w.mapToGlobal(onBackground));
        // Sent straight to the window, so its own menu is asked for and not the log's, which
        // begins with "Details...".
        QApplication::sendEvent(&w, &click);
    }
    auto* saveList = w.findChild<QAction*>("actionSaveList");
    QVERIFY(saveList);
    QCOMPARE(saveList->text(), QStringLiteral("Save list..."));
    QCOMPARE(offered.size(), 4);
    QCOMPARE(offered[0], saveList);
    QCOMPARE(offered[1]->menu(), w.findChild<QMenu*>("networkMenu"));
    QVERIFY(offered[2]->isSeparator());
    QCOMPARE(offered[3], about);
    QVERIFY(popup);

    // F1 opens the About box, modally over the window. The shortcut acts in the active window,
    // which the closed menu hands back only through the event loop.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr &&
                QApplication::focusWidget() != nullptr &&
                w.isAncestorOf(QApplication::focusWidget()));
    QString shownTitle;
    QPoint shownAt;
    bool mainBlocked = false;
    // The values are copied out and compared after the key press, because a failing check in here
    // would leave only the lambda. Rejecting the box at the end lets the modal call return.
    const AnswerWhenShown<AboutDialog> user([&](AboutDialog& box) {
        shownTitle = box.windowTitle();
        shownAt = box.frameGeometry().topLeft();
        mainBlocked =
            box.isModal() && box.parentWidget() == &w && QApplication::activeModalWidget() == &box;
        box.reject();
    });
    QSignalSpy triggered(about, &QAction::triggered);
    QTest::keyClick(&w, Qt::Key_F1);
    // Counted because Qt triggers no action at all when two of them claim the same key in one
    // window; a second use of F1 would show up here as zero.
    QCOMPARE(triggered.count(), 1);
    QCOMPARE(shownTitle, QStringLiteral("About ZAQ Ethernet Discovery Tool"));
    // Template 100's position 0, 0: the owner's top-left corner, not centred over it.
    QCOMPARE(shownAt, w.mapToGlobal(QPoint(0, 0)));
    QVERIFY(mainBlocked);
    QVERIFY(w.isVisible());
}

// Checks every text as the window starts, then the status texts that appear later in the same
// label.
void TestMainWindow::everyTextFitsItsRectangle() {
    Harness h;
    QVERIFY(h.Start());
    QStringList misfits = TextsThatDoNotFit(*h.window);
    // The status line takes several texts in turn.
    QLabel* status = h.Status();
    for (const char* text :
         {"Status: Idle", "Scanning...", "Quitting...", "Status: Exiting program"}) {
        // Measured with the label's own font, rectangle and flags but without setting the text, so
        // the window need not be brought into each state.
        const QString why = LabelTextMisfit(status->font(), status->contentsRect(),
                                            LabelFlags(*status), QString::fromLatin1(text));
        if (!why.isEmpty()) misfits << "ctlStatus: " + why;
    }
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join("\n")));
    // Guards against passing for want of anything to measure: there are four headings and the
    // status line, and the four buttons.
    QVERIFY(h.window->findChildren<QLabel*>().size() >= 5);
    QCOMPARE(h.window->findChildren<QPushButton*>().size(), 4);
}

// Information only reads: the chosen board's dialog opens, no configuration socket is made, and
// Scan stays enabled because no rescan is due.
void TestMainWindow::informationShowsTheSelectedBoard() {
    Harness h;
    h.tools.script = [](FakeTransport& t) {
        t.AddReply(Duration{100},
                   Board{.mac = MAC_A, .serialNumber = "ZQ00000001", .deviceName = "One"}.Wire());
        t.AddReply(Duration{200},
                   Board{.mac = MAC_B, .serialNumber = "ZQ00000002", .deviceName = "Two"}.Wire());
    };
    QVERIFY(h.Start());
    QVERIFY(h.Scan());
    h.ClickRow(0);
    QTest::mouseClick(h.Button("btnInformation"), Qt::LeftButton);
    QCOMPARE(h.dialogsRun, QStringList{"informationDlg"});
    QCOMPARE(h.configTransportsMade, 0);
    QVERIFY(h.Button("btnScan")->isEnabled());
}

// Where a line's board was heard and its warnings: in the line's tooltip and accessible
// description, a mark on the line, and its "Details..." box; each of the board the line shows.
void TestMainWindow::linesSayWhereTheirBoardWasHeard() {
    Harness h;
    h.interfaces = {Interface("lan0", 2, 0xC0000201u), Interface("lan1", 3, 0xC6336401u)};
    const Ipv4Endpoint fromA{0xC000020Au, ENET_UDP_PORT};
    const Ipv4Endpoint fromB{0xCB007132u, ENET_UDP_PORT};
    h.tools.script = [&](FakeTransport& t) {
        // Heard on lan1 first and on lan0 20 ms later. The notes name the networks in that order,
        // "lan1, lan0", and not by index.
        t.AddReply(Duration{10}, Board{.mac = MAC_A, .ipAddress = fromA.address}.Wire(), fromA, 3);
        t.AddReply(Duration{20}, Board{.mac = MAC_B, .ipAddress = fromB.address}.Wire(), fromB, 3);
        t.AddReply(Duration{30}, Board{.mac = MAC_A, .ipAddress = fromA.address}.Wire(), fromA, 2);
    };
    QStringList details;
    // Runs for each dialog; one that has no ctlDetails adds nothing, so details holds the texts of
    // the details boxes in the order they were opened.
    h.atDialog = [&](QDialog& dialog) {
        if (auto* text = dialog.findChild<QPlainTextEdit*>("ctlDetails")) {
            QVERIFY(text->isReadOnly());
            details << text->toPlainText();
        }
    };
    QVERIFY(h.Start());
    QVERIFY(h.Scan());
    const QString warning =
        "address 203.0.113.50 is outside the subnet of lan1: configurable from here, not "
        "reachable by TCP";
    QCOMPARE(h.Lines().size(), 2);
    const QAbstractItemModel& lines = *h.Log()->model();
    // The line with a warning is marked where it is drawn; its text is the scan's.
    QCOMPARE(lines.index(0, 0).data(LogLineModel::WARNING_MARK_ROLE).toBool(), false);
    QCOMPARE(lines.index(1, 0).data(LogLineModel::WARNING_MARK_ROLE).toBool(), true);
    QCOMPARE(h.Lines()[1].toStdString(), BoardLine::Text(h.window->Boards().Entries()[1].record));
    const QStringList notes{"Heard on lan1, lan0", "Heard on lan1\n" + warning};
    for (int row : {0, 1}) {
        const QModelIndex line = lines.index(row, 0);
        QCOMPARE(line.data(Qt::ToolTipRole).toString(), notes[row]);
        QCOMPARE(line.data(Qt::AccessibleDescriptionRole).toString(), notes[row]);
    }

    // Right-click on a line: "Details..." first, for that line's board.
    for (int row : {1, 0}) {
        QStringList offered;
        {
            const AnswerWhenShown<QMenu> user([&](QMenu& menu) {
                for (QAction* item : menu.actions()) offered << item->text();
                menu.close();
                // The menu is closed before its first item is triggered, so the dialog this opens
                // does not have to compete with a popup for input.
                if (!menu.actions().isEmpty()) menu.actions().front()->trigger();
            });
            const QPoint at = h.Log()->LineRect(row).center();
            QContextMenuEvent click(QContextMenuEvent::Mouse, at,
                                    h.Log()->viewport()->mapToGlobal(at));
            QApplication::sendEvent(h.Log()->viewport(), &click);
        }
        QCOMPARE(offered.value(0), QStringLiteral("Details..."));
        // The right click has to make its line the current one; otherwise the details would be
        // those of the line selected before.
        QCOMPARE(h.Log()->CurrentRow(), row);
    }
    // The keyboard's menu key in the list: the same for the current line, wherever the event
    // says it is.
    h.Log()->SetCurrentRow(1);
    {
        QStringList offered;
        const AnswerWhenShown<QMenu> user([&](QMenu& menu) {
            for (QAction* item : menu.actions()) offered << item->text();
            menu.close();
        });
        const QPoint at = h.Log()->LineRect(0).center();
        QContextMenuEvent key(QContextMenuEvent::Keyboard, at,
                              h.Log()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(h.Log()->viewport(), &key);
        QCOMPARE(offered.value(0), QStringLiteral("Details..."));
        QCOMPARE(h.Log()->CurrentRow(), 1);
    }
    // Two and not three: the keyboard's menu was only closed, with no item triggered.
    QCOMPARE(h.dialogsRun, (QStringList{"detailsDlg", "detailsDlg"}));
    QCOMPARE(details.size(), 2);
    // The first text belongs to row 1 and the second to row 0, following the order of the right
    // clicks above.
    QVERIFY2(details[0].contains("MAC Address:                00-50-C2-3A-7F-02\n"),
             qPrintable(details[0]));
    QVERIFY2(details[0].contains("Answered From:              203.0.113.50\n"),
             qPrintable(details[0]));
    QVERIFY2(details[0].endsWith("Heard On:                   lan1\n! " + warning + "\n"),
             qPrintable(details[0]));
    QVERIFY2(details[1].endsWith("Answered From:              192.0.2.10\n"
                                 "Heard On:                   lan1, lan0\n"),
             qPrintable(details[1]));
    // The background's menu has no board to speak of.
    h.Log()->clearSelection();
    QVERIFY(!h.window->findChild<QAction*>("actionDetails")->isEnabled());
}

// A line of negative level: listed, then the exclamation box, then the end of the program.
void TestMainWindow::terminatingLineWarnsThenEnds() {
    Harness h;
    QVERIFY(h.Start());
    QStringList seen;
    int exitCode = 0;
    // The current line is read at the moment the program is told to end, which shows that the
    // message was in the log by then and not added afterwards.
    h.endProgram = [&](int code) {
        exitCode = code;
        seen << h.Log()->LineText(h.Log()->CurrentRow());
    };
    h.window->ActivityLog().LogPrintf(LogLevel::Terminate, "fatal %d", 7);
    QCOMPARE(h.notice.Warnings(), QStringList{"Log:: Terminating at caller's request..."});
    QCOMPARE(h.notice.Tells(), QStringList());
    // exitCode starts at 0, so -1 also proves that the callback was called.
    QCOMPARE(exitCode, -1);
    QCOMPARE(seen, QStringList{"fatal 7"});
}

// What a Configure click leads to, by how the command went.
void TestMainWindow::configureClick_data() {
    QTest::addColumn<bool>("knownType");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("openError");  // 0: the socket sets up
    QTest::addColumn<int>("sendError");  // 0: the send goes out
    // The state right after the click, for Scan, Information, Configure and the save item
    // together. Exit is expected to be enabled in every row.
    QTest::addColumn<bool>("buttonsAfter");
    QTest::addColumn<bool>("rescan");
    QTest::addColumn<QStringList>("errorLines");

    // A command that was sent, or failed to send, leaves the buttons off until the rescan ends.
    // After a failed socket no rescan follows, so they stay off.
    QTest::newRow("sent: buttons off, rescan after the pause")
        << true << true << 0 << 0 << false << true << QStringList{};
    QTest::newRow("cancelled: nothing sent, buttons as they were")
        << true << false << 0 << 0 << true << false << QStringList{};
    QTest::newRow("another type: refused before the dialog")
        << false << true << 0 << 0 << true << false << QStringList{};
    QTest::newRow("send failed: logged, rescan all the same")
        << true << true << 0 << ENETUNREACH << false << true
        << QStringList{"sendto(-1) error = Network is unreachable"};
    QTest::newRow("socket set-up failed: logged, only Exit left")
        << true << true << EMFILE << 0 << false << false
        << QStringList{"socket() error = Too many open files"};
}

// Runs one Configure click per row and checks in turn the dialog, the socket, the lines it left in
// the log, the buttons and whether a rescan follows.
void TestMainWindow::configureClick() {
    QFETCH(bool, knownType);
    QFETCH(bool, ok);
    QFETCH(int, openError);
    QFETCH(int, sendError);
    QFETCH(bool, buttonsAfter);
    QFETCH(bool, rescan);
    QFETCH(QStringList, errorLines);

    Harness h;
    h.tools.script = [knownType](FakeTransport& t) {
        t.AddReply(Duration{100}, Board{.mac = MAC_A,
                                        .serialNumber = "ZQ00000001",
                                        .deviceType = knownType ? ENET_DEVICE_TYPE : 9,
                                        .deviceName = "One"}
                                      .Wire());
    };
    h.userPressesOk = ok;
    // Zero in the table means no failure, so the optional is then left empty; a failure holding
    // error 0 would still count as a failure.
    if (openError) h.configOpenFailure = SetupFailure{SetupFailure::Step::Socket, openError};
    if (sendError) h.configSendError = sendError;
    QVERIFY(h.Start());
    QVERIFY(h.Scan());
    QCOMPARE(h.tools.made, 1);
    h.ClickRow(0);

    QTest::mouseClick(h.Button("btnConfigure"), Qt::LeftButton);
    QCOMPARE(h.dialogsRun, knownType ? QStringList{"configureDlg"} : QStringList{});
    // The refused type brings one box in place of the dialog. In the other rows the outcome goes
    // to the log and no box appears.
    QCOMPARE(h.notice.DialogBoxes().size(), knownType ? 0 : 1);
    // A socket is asked for only after OK on a known type. The row whose set-up fails counts one
    // too, as the transport is made before its Open is tried.
    QCOMPARE(h.configTransportsMade, knownType && ok ? 1 : 0);
    QStringList lines = h.Lines();
    // The first line is the board's own; what remains is what the command added.
    lines.removeFirst();
    QCOMPARE(lines, errorLines);
    for (const char* name : {"btnScan", "btnInformation", "btnConfigure"}) {
        QCOMPARE(h.Button(name)->isEnabled(), buttonsAfter);
    }
    QCOMPARE(h.window->findChild<QAction*>("actionSaveList")->isEnabled(), buttonsAfter);
    QVERIFY(h.Button("btnExit")->isEnabled());

    if (rescan) {
        // The pause before the rescan passes in real time, so the second transport is waited for
        // first. Asking about IsScanning at once could find no scan running simply because it had
        // not begun.
        QTRY_COMPARE(h.tools.made, 2);
        QVERIFY(QTest::qWaitFor([&h] { return !h.window->IsScanning(); }, 5000));
        QVERIFY(h.Button("btnScan")->isEnabled());
    } else {
        QTest::qWait(200);  // four times the pause: no rescan comes
        QCOMPARE(h.tools.made, 1);
    }
}

void TestMainWindow::saveListWritesTheLastScan_data() {
    QTest::addColumn<int>("format");
    // The format travels as an int, a type that QtTest can store without a declaration, and is
    // cast back where it is used.
    QTest::newRow("csv") << int(ExportFormat::Csv);
    QTest::newRow("json") << int(ExportFormat::Json);
}

// What the last scan found, in arrival order and duplicates kept, as the command line's writers
// put it; an earlier scan's boards are gone.
void TestMainWindow::saveListWritesTheLastScan() {
    QFETCH(int, format);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString path = directory.filePath("boards");
    Harness h;
    int asked = 0;
    bool cancel = true;
    QWidget* owner = nullptr;
    // Captures by reference: cancel is changed between the two triggers, and asked and owner are
    // read after them. So it has to be set before Start, but its answer can change later.
    h.chooseListFile = [&](QWidget* parent) {
        ++asked;
        owner = parent;
        return cancel ? std::nullopt
                      : std::optional<ListFile>(ListFile{path, ExportFormat(format)});
    };
    std::vector<Board> boards = {Board{.mac = MAC_A, .deviceName = "One"},
                                 Board{.mac = MAC_B, .deviceType = 77, .deviceName = "Two"},
                                 Board{.mac = MAC_A, .deviceName = "One"}};
    // Refers to the list itself and does not copy it, so assigning new boards below changes what
    // the second scan finds.
    h.tools.script = [&boards](FakeTransport& t) {
        int at = 100;
        for (const Board& board : boards) t.AddReply(Duration{at += 100}, board.Wire());
    };
    QVERIFY(h.Start());
    QVERIFY(h.Scan());
    boards = {Board{.mac = MAC_C, .deviceName = "Three"}, Board{.mac = MAC_D, .baudCode = 9}};
    QVERIFY(h.Scan());

    // Both scans are over at this point, so a file holding One or Two would betray a list that was
    // added to instead of replaced.
    QAction* saveList = h.window->findChild<QAction*>("actionSaveList");
    saveList->trigger();
    QCOMPARE(asked, 1);
    QCOMPARE(owner, h.window.get());
    QVERIFY2(!QFile::exists(path), "cancelled: nothing is written");

    cancel = false;
    saveList->trigger();
    QCOMPARE(asked, 2);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The expected file is made by the program's own writer, so this test fixes which boards are
    // written and in which order, not the look of either format.
    const std::vector<BoardRecord> expected = {boards[0].Record(), boards[1].Record()};
    QCOMPARE(file.readAll().toStdString(), FormatExport(ExportFormat(format), expected));
    QCOMPARE(h.notice.Warnings(), QStringList());
}

// A list that cannot be written must produce one warning that names the file.
void TestMainWindow::saveListFailureIsReported() {
    Harness h;
    h.chooseListFile = [](QWidget*) {
        // The folder in the path does not exist, so the file cannot be created there.
        return std::optional<ListFile>(ListFile{"/nonexistent-dir/boards.csv", ExportFormat::Csv});
    };
    h.tools.script = [](FakeTransport& t) { t.AddReply(Duration{100}, Board{}.Wire()); };
    QVERIFY(h.Start());
    QVERIFY(h.Scan());
    h.window->findChild<QAction*>("actionSaveList")->trigger();
    QCOMPARE(h.notice.Warnings().size(), 1);
    // Compared up to the colon; the reason that follows is left open.
    QVERIFY2(h.notice.Warnings().front().startsWith(
                 "The list could not be saved to /nonexistent-dir/boards.csv: "),
             qPrintable(h.notice.Warnings().front()));
}

// Provides main with a QApplication, which the widgets need, and runs the slots of the class. The
// moc file is included below because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_MAIN(TestMainWindow)
#include "MainWindowTest.moc"
