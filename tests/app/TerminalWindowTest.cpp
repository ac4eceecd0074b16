// SPDX-License-Identifier: MIT
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <memory>

#include "MainWindowRig.h"
#include "app/TerminalText.h"
#include "app/TerminalWindow.h"
#include "support/AnswerWhenShown.h"

using namespace quorvane;
using quorvane::testing::AnswerWhenShown;
using quorvane::testing::Board;
using quorvane::testing::MainWindowRig;

namespace {

// Drives the terminal window and its byte-to-text converter, mostly against a real TCP server on
// the loopback interface that shares the test's event loop. LoopbackPort plays the board: a test
// listens, opens a window on its endpoint, accepts the connection, then writes through the peer or
// reads what arrived. Effects that cross the socket need the event loop to run and are awaited;
// effects inside the window, such as the hex toggle, are compared at once. Widgets are found by
// object name, so a renamed control gives a null pointer here.
constexpr Ipv4Address LOOPBACK = 0x7F000001u;

// A board's serial port on 127.0.0.1: a server in the test, and what its latest client sent.
class LoopbackPort {
public:
    // Owns the sockets it hands out as its children, so they are deleted with it and peer needs no
    // clean-up.
    QTcpServer server;
    // Becomes null by itself when the socket is deleted, which PeerGone counts as gone.
    QPointer<QTcpSocket> peer;
    QByteArray received;

    // Port 0 lets the system choose a free port. A fixed number is for coming back on a port that
    // was closed before.
    bool Listen(quint16 port = 0) { return server.listen(QHostAddress::LocalHost, port); }
    // Means something only while the server listens: serverPort() is 0 after close().
    Ipv4Endpoint Endpoint() const { return {LOOPBACK, server.serverPort()}; }

    // Waits for the next client and takes it as the peer.
    bool Accepts() {
        // Waiting runs the event loop, which the window under test needs as well to make its
        // connection. A timeout gives false.
        if (!QTest::qWaitFor([this] { return server.hasPendingConnections(); })) return false;
        peer = server.nextPendingConnection();
        received.clear();
        // The peer is also the context object, so the connection ends with it. The lambda appends
        // to this object's buffer, because one write may arrive in several reads.
        QObject::connect(peer, &QTcpSocket::readyRead, peer,
                         [this] { received += peer->readAll(); });
        return true;
    }

    // Call it only after Accepts() has succeeded: a peer that never was counts as gone too.
    bool PeerGone() const {
        return QTest::qWaitFor(
            [this] { return peer.isNull() || peer->state() == QAbstractSocket::UnconnectedState; });
    }
};

// Tiny backoffs let several attempts fit into the default timeout of the QTRY macros.
TerminalOptions QuickRetries() {
    TerminalOptions options;
    options.policy.firstBackoff = Duration{1};
    options.policy.maxBackoff = Duration{5};
    return options;
}

QString Shown(const TerminalWindow& window) {
    return window.findChild<QPlainTextEdit*>("ctlReceived")->toPlainText();
}

QString State(const TerminalWindow& window) {
    return window.findChild<QLabel*>("ctlState")->text();
}

// Reads the port number at the time of the call, so the server must be listening then.
QString Connected(const LoopbackPort& port) {
    return QStringLiteral("Connected to 127.0.0.1:%1").arg(port.server.serverPort());
}

// The items of the context menu on a line of the log, triggering the one named by pick.
QStringList MenuOnLine(MainWindowRig& rig, int row, const QString& pick = {}) {
    // The handler is set up before the event is sent, so it is there when the menu appears. The
    // list stays empty if no menu comes up.
    QStringList offered;
    const AnswerWhenShown<QMenu> user([&](QMenu& menu) {
        QAction* chosen = nullptr;
        for (QAction* item : menu.actions()) {
            offered << item->text();
            // A disabled item is still listed but not triggered, so a pick that is greyed out has
            // no effect.
            if (!pick.isEmpty() && item->text() == pick && item->isEnabled()) chosen = item;
        }
        // The menu closes first, so the chosen action runs with no popup in the way.
        menu.close();
        if (chosen != nullptr) chosen->trigger();
    });
    const QPoint at = rig.Log()->LineRect(row).center();
    // The event carries the point twice: in viewport coordinates to find the row, and in screen
    // coordinates for placing a menu.
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, rig.Log()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(rig.Log()->viewport(), &click);
    return offered;
}

}  // namespace

// Qt Test runs the private slots. A slot ending in _data only fills a table, and the slot of the
// same name then runs once for each of its rows. Q_OBJECT in a source file is why the .moc is
// included at the end.
class TestTerminalWindow : public QObject {
    Q_OBJECT

private slots:
    void menuOpensATerminalOnABoardLine();
    void textEscapesWhatIsNotPrintable_data();
    void textEscapesWhatIsNotPrintable();
    void showsTheBoardsBytesAsTextOrHex();
    void keepsTheNewestBytes();
    void sendsTheLineWithItsEnd_data();
    void sendsTheLineWithItsEnd();
    void reconnectsWhenTheBoardComesBack();
    void closingTheWindowEndsTheConnection();
};

// "Open terminal..." beside "Details..." on a board's line, not on an error line; the window
// it opens is connected to the line's board and goes, connection and all, when closed.
void TestTerminalWindow::menuOpensATerminalOnABoardLine() {
    LoopbackPort port;
    QVERIFY(port.Listen());
    MainWindowRig rig;
    rig.FindBoards({Board{.ipAddress = LOOPBACK, .tcpPort = port.server.serverPort()}}, true);
    QVERIFY(rig.Start());
    rig.window->OnScan();
    QVERIFY(rig.ScanEnds());
    // Row 0 is the board's line and row 1 the line that must offer no terminal.
    QCOMPARE(rig.Log()->Count(), 2);

    QVERIFY(!MenuOnLine(rig, 1).contains("Open terminal..."));
    const QStringList offered = MenuOnLine(rig, 0, "Open terminal...");
    // Only the first two items are compared, so the menu may grow at its end.
    QCOMPARE(offered.mid(0, 2), (QStringList{"Details...", "Open terminal..."}));
    // A QPointer, because closing deletes this window; a plain pointer would dangle in the
    // isNull() check below.
    QPointer<TerminalWindow> terminal = rig.window->findChild<TerminalWindow*>();
    QVERIFY(terminal);
    QVERIFY(terminal->isVisible());
    QVERIFY(terminal->Board() == port.Endpoint());
    QVERIFY(port.Accepts());
    // The server can have the connection before the client has noticed it, so the label is awaited
    // separately.
    QTRY_COMPARE(State(*terminal), Connected(port));

    terminal->close();
    QTRY_VERIFY(terminal.isNull());
    QVERIFY(port.PeerGone());
}

void TestTerminalWindow::textEscapesWhatIsNotPrintable_data() {
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hex");

    QTest::newRow("printable, LF, tab") << QList<QByteArray>{"OK 1\tb\n"} << "OK 1\tb\n"
                                        << "4F 4B 20 31 09 62 0A";
    // The length 5 is given because the data begins with a zero byte, where a plain C string would
    // end.
    QTest::newRow("control bytes, high bytes and the backslash escaped")
        << QList<QByteArray>{QByteArray("\x00\x01\x7F\xFF\\", 5)} << "\\x00\\x01\\x7F\\xFF\\\\"
        << "00 01 7F FF 5C";
    // A CR at the end of a piece can't be shown until the next byte is known: here the LF that
    // follows makes both one line break.
    QTest::newRow("CR LF split across pieces is one line break")
        << QList<QByteArray>{"A\r", "\nB"} << "A\nB"
        << "41 0D 0A 42";
    // Of the three CRs, the first stands before B and the second before another CR, so both are
    // escaped; the third joins the LF.
    QTest::newRow("a CR on its own is escaped")
        << QList<QByteArray>{"A\rB\r\r\n"} << "A\\x0DB\\x0D\n"
        << "41 0D 42 0D 0D 0A";
    // Ten and seven bytes make seventeen: 66 ends the first line, and the break comes only with
    // the next byte, 67.
    QTest::newRow("hex: sixteen bytes to a line, across pieces")
        << QList<QByteArray>{"0123456789", "abcdefg"} << "0123456789abcdefg"
        << "30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66\n67";
}

void TestTerminalWindow::textEscapesWhatIsNotPrintable() {
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QString, text);
    QFETCH(QString, hex);
    // One converter for each mode takes all the pieces, since a waiting CR and the place in the
    // hex line carry over between calls.
    TerminalText asText(TerminalText::Mode::Text);
    TerminalText asHex(TerminalText::Mode::Hex);
    QString shownText;
    QString shownHex;
    for (const QByteArray& piece : pieces) {
        shownText += asText.Take(piece);
        shownHex += asHex.Take(piece);
    }
    QCOMPARE(shownText, text);
    QCOMPARE(shownHex, hex);
}

void TestTerminalWindow::showsTheBoardsBytesAsTextOrHex() {
    LoopbackPort port;
    QVERIFY(port.Listen());
    TerminalWindow terminal(port.Endpoint(), QuickRetries());
    terminal.show();
    QVERIFY(port.Accepts());
    QTRY_COMPARE(State(terminal), Connected(port));

    // The length counts six bytes of text, CR LF and two bytes that get escaped.
    port.peer->write(QByteArray("T=21.5\r\n\x02\xFE", 10));
    QTRY_COMPARE(Shown(terminal), QString("T=21.5\n\\x02\\xFE"));
    auto* hex = terminal.findChild<QCheckBox*>("ctlHex");
    hex->setChecked(true);
    // The toggle renders the kept raw bytes again at once: the line break of the text view is back
    // as 0D 0A.
    QCOMPARE(Shown(terminal), QString("54 3D 32 31 2E 35 0D 0A 02 FE"));
    // What comes in hex mode continues the line, and the toggle back shows it all as text.
    port.peer->write("z");
    QTRY_COMPARE(Shown(terminal), QString("54 3D 32 31 2E 35 0D 0A 02 FE 7A"));
    hex->setChecked(false);
    QCOMPARE(Shown(terminal), QString("T=21.5\n\\x02\\xFEz"));
}

// Past the bytes it keeps, the window drops the oldest half at once and shows the rest.
void TestTerminalWindow::keepsTheNewestBytes() {
    LoopbackPort port;
    QVERIFY(port.Listen());
    TerminalOptions options = QuickRetries();
    options.keptBytes = 8;
    TerminalWindow terminal(port.Endpoint(), options);
    terminal.show();
    QVERIFY(port.Accepts());
    port.peer->write("01234567");
    // Eight bytes are exactly the limit, and nothing is dropped yet.
    QTRY_COMPARE(Shown(terminal), QString("01234567"));
    port.peer->write("X");
    // The ninth byte passes the limit: of 01234567X the oldest five go, and four, half of the
    // limit, stay.
    QTRY_COMPARE(Shown(terminal), QString("567X"));
    terminal.findChild<QCheckBox*>("ctlHex")->setChecked(true);
    // The hex view is rendered from what is kept, so this shows that the stored bytes were cut and
    // not just the visible text.
    QCOMPARE(Shown(terminal), QString("35 36 37 58"));
}

// The first column is the text of the combo box item, the second the exact bytes expected at the
// board, with é as two bytes of UTF-8.
void TestTerminalWindow::sendsTheLineWithItsEnd_data() {
    QTest::addColumn<QString>("end");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("none") << "None" << QByteArray("AT+V é");
    QTest::newRow("CR") << "CR" << QByteArray("AT+V é\r");
    QTest::newRow("LF") << "LF" << QByteArray("AT+V é\n");
    QTest::newRow("CR LF") << "CR LF" << QByteArray("AT+V é\r\n");
}

void TestTerminalWindow::sendsTheLineWithItsEnd() {
    QFETCH(QString, end);
    QFETCH(QByteArray, sent);
    LoopbackPort port;
    QVERIFY(port.Listen());
    TerminalWindow terminal(port.Endpoint(), QuickRetries());
    terminal.show();
    QVERIFY(port.Accepts());
    QTRY_VERIFY(terminal.IsConnected());

    auto* line = terminal.findChild<QLineEdit*>("ctlSendLine");
    auto* ends = terminal.findChild<QComboBox*>("ctlLineEnd");
    ends->setCurrentIndex(ends->findText(end));
    // findText() gives -1 for an unknown item, which would leave nothing selected; this catches a
    // renamed entry.
    QVERIFY(ends->currentIndex() >= 0);
    line->setText(QString::fromUtf8("AT+V é"));
    QTest::keyClick(line, Qt::Key_Return);
    QTRY_COMPARE(port.received, sent);
    QCOMPARE(line->text(), QString());
    // The button sends the same way.
    line->setText("2");
    QTest::mouseClick(terminal.findChild<QPushButton*>("ctlSend"), Qt::LeftButton);
    // The typed text is seven bytes, so cutting it off leaves the row's line end: CR LF in the
    // last row, nothing in the first.
    const QByteArray lineEnd = sent.mid(QByteArray("AT+V é").size());
    // The buffer holds everything since the connection was accepted, so the first line is expected
    // again in front of the second.
    QTRY_COMPARE(port.received, sent + "2" + lineEnd);
}

// A board away at first, then up; then it closes and stops listening: the window says so each
// time, keeps trying, and is connected again once the port accepts.
void TestTerminalWindow::reconnectsWhenTheBoardComesBack() {
    LoopbackPort port;
    QVERIFY(port.Listen());
    // Listening once and closing again finds a port number with nobody behind it. It is saved
    // first because close() forgets it.
    const quint16 number = port.server.serverPort();
    port.server.close();
    TerminalWindow terminal({LOOPBACK, number}, QuickRetries());
    terminal.show();
    // Compared without waiting: the event loop has not run since the window was shown, so no
    // attempt can have failed yet.
    QCOMPARE(State(terminal), QStringLiteral("Connecting to 127.0.0.1:%1...").arg(number));
    QTRY_COMPARE(State(terminal), QString("Board away, retrying"));
    QVERIFY(port.Listen(number));
    QVERIFY(port.Accepts());
    QTRY_COMPARE(State(terminal), Connected(port));
    auto* send = terminal.findChild<QPushButton*>("ctlSend");
    QVERIFY(send->isEnabled());

    // The server closes before the peer; otherwise a quick retry could connect again before the
    // window shows that the board is away.
    port.server.close();
    port.peer->close();
    QTRY_COMPARE(State(terminal), QString("Board away, retrying"));
    QVERIFY(!send->isEnabled());

    QVERIFY(port.Listen(number));
    // Takes the new connection as the peer, so the write below goes to the present socket and not
    // to the closed one.
    QVERIFY(port.Accepts());
    QTRY_COMPARE(State(terminal), Connected(port));
    QVERIFY(send->isEnabled());
    port.peer->write("back");
    QTRY_COMPARE(Shown(terminal), QString("back"));
}

void TestTerminalWindow::closingTheWindowEndsTheConnection() {
    LoopbackPort port;
    QVERIFY(port.Listen());
    TerminalWindow terminal(port.Endpoint(), QuickRetries());
    terminal.show();
    QVERIFY(port.Accepts());
    QTRY_VERIFY(terminal.IsConnected());
    terminal.close();
    // This window lives on the stack and outlasts close(), so it can still be asked. The
    // connection is down on its side at once, while the board's side learns of it through the
    // event loop.
    QVERIFY(!terminal.IsConnected());
    QVERIFY(port.PeerGone());
}

QTEST_MAIN(TestTerminalWindow)
#include "TerminalWindowTest.moc"
