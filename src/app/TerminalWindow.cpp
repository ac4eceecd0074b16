// SPDX-License-Identifier: MIT
#include "app/TerminalWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <optional>

namespace quorvane {

namespace {

// Keeps a TCP connection to one board, shows what arrives on it and sends typed lines. Step asks
// the connection machine what to do, then either starts a connect or arms m_retryTimer for the
// time the machine names; the slots of the socket and the timers report the outcome to the
// machine, and after a failure or a loss they return to Step through the event loop. Received
// bytes are also kept raw in m_received, so that the view can be drawn again in the other mode.
const char* const LINE_END_NAMES[] = {"None", "CR", "LF", "CR LF"};

}  // namespace

// m_machine reads m_clock while the members are initialised, so m_clock has to be declared before
// it in the class.
TerminalWindow::TerminalWindow(Ipv4Endpoint board, TerminalOptions options, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_board(board),
      m_boardText(QStringLiteral("%1:%2")
                      .arg(QString::fromStdString(AddressToText(board.address)))
                      .arg(board.port)),
      m_options(options),
      m_machine(board, options.policy, m_clock.Now()) {
    setObjectName("terminalWindow");
    setWindowTitle(QStringLiteral("Terminal %1").arg(m_boardText));
    CreateControls();

    m_retryTimer.setSingleShot(true);
    m_connectTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &TerminalWindow::Step);
    connect(&m_connectTimer, &QTimer::timeout, this, &TerminalWindow::OnConnectTimeout);
    connect(&m_socket, &QTcpSocket::connected, this, &TerminalWindow::OnConnected);
    connect(&m_socket, &QTcpSocket::disconnected, this, &TerminalWindow::OnDisconnected);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &TerminalWindow::OnError);
    connect(&m_socket, &QTcpSocket::readyRead, this, &TerminalWindow::OnReadyRead);
    // The first connect from the event loop, once the window's owner has shown it. After a
    // failure or a loss the window says the board is away until a connect succeeds.
    ShowState(QStringLiteral("Connecting to %1...").arg(m_boardText));
    m_retryTimer.start(0);
}

TerminalWindow::~TerminalWindow() {
    // The socket outlives this object's slots: nothing it says on closing may reach them.
    m_socket.disconnect(this);
    m_socket.abort();
}

void TerminalWindow::CreateControls() {
    m_state = new QLabel(this);
    m_state->setObjectName("ctlState");
    m_output = new QPlainTextEdit(this);
    m_output->setObjectName("ctlReceived");
    m_output->setReadOnly(true);
    m_output->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_output->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_hex = new QCheckBox(QStringLiteral("He&x"), this);
    m_hex->setObjectName("ctlHex");
    connect(m_hex, &QCheckBox::toggled, this, &TerminalWindow::OnModeToggled);

    m_line = new QLineEdit(this);
    m_line->setObjectName("ctlSendLine");
    m_line->setAccessibleName(QStringLiteral("Line to send"));
    m_lineEnd = new QComboBox(this);
    m_lineEnd->setObjectName("ctlLineEnd");
    m_lineEnd->setAccessibleName(QStringLiteral("Line end"));
    for (int end = 0; end < 4; ++end) {
        // The index stored as the item's data is cast back to LineEnd in OnSend, so the names must
        // stand in the order of that enum's values.
        m_lineEnd->addItem(QString::fromLatin1(LINE_END_NAMES[end]), end);
    }
    m_lineEnd->setCurrentIndex(static_cast<int>(LineEnd::Cr));
    m_send = new QPushButton(QStringLiteral("&Send"), this);
    m_send->setObjectName("ctlSend");
    m_send->setEnabled(false);
    connect(m_send, &QPushButton::clicked, this, &TerminalWindow::OnSend);
    connect(m_line, &QLineEdit::returnPressed, this, &TerminalWindow::OnSend);

    auto* top = new QHBoxLayout;
    top->addWidget(m_state, 1);
    top->addWidget(m_hex);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_line, 1);
    bottom->addWidget(m_lineEnd);
    bottom->addWidget(m_send);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_output, 1);
    layout->addLayout(bottom);
    resize(640, 400);
    m_line->setFocus();
}

// The text goes out as UTF-8 with the chosen end after it: "ok" with CrLf becomes 6F 6B 0D 0A.
QByteArray TerminalWindow::LineBytes(const QString& line, LineEnd end) {
    QByteArray bytes = line.toUtf8();
    switch (end) {
        case LineEnd::None:
            break;
        case LineEnd::Cr:
            bytes += '\r';
            break;
        case LineEnd::Lf:
            bytes += '\n';
            break;
        case LineEnd::CrLf:
            bytes += "\r\n";
            break;
    }
    return bytes;
}

void TerminalWindow::Step() {
    if (m_closing) return;
    const TimePoint now = m_clock.Now();
    ConnectionMachine::Action action = m_machine.Next(now);
    if (action == ConnectionMachine::Action::Rediscover) {
        // The window knows the board by the address of its line, and looks for it nowhere else.
        m_machine.OnRediscovered(std::nullopt, now);
        // Asked again because the first action has now been answered, and the code below acts only
        // on Connect or on a due time.
        action = m_machine.Next(now);
    }
    if (action == ConnectionMachine::Action::Connect) {
        // Bounds the attempt, which could otherwise hang for as long as the system's own connect
        // timeout; OnConnected and ConnectFailed stop the timer.
        m_connectTimer.start(m_options.connectTimeoutMs);
        m_socket.connectToHost(QHostAddress(static_cast<quint32>(m_board.address)), m_board.port);
        return;
    }
    if (const std::optional<TimePoint> due = m_machine.Due()) {
        // Rounded up, since rounding down would wake Step before the due time: 12.3 ms left
        // becomes 13. A time already past gives 0.
        const auto wait = std::chrono::ceil<Duration>(*due - now);
        m_retryTimer.start(static_cast<int>(std::max<Duration::rep>(0, wait.count())));
    }
}

void TerminalWindow::OnConnected() {
    m_connectTimer.stop();
    m_machine.OnConnected();
    // Turns off the gathering of small writes, so that a short line leaves at once.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_send->setEnabled(true);
    ShowState(QStringLiteral("Connected to %1").arg(m_boardText));
}

void TerminalWindow::OnDisconnected() {
    // Only the loss of a connection that was up counts here. A connect that fails is handled by
    // ConnectFailed, and closing the window must start no retry.
    if (m_closing || m_machine.CurrentState() != ConnectionMachine::State::Up) return;
    m_machine.OnLost(m_clock.Now());
    m_send->setEnabled(false);
    // A CR held back for its LF is shown now; otherwise it would be joined with the first byte of
    // the next connection.
    if (const QString rest = m_text.Flush(); !rest.isEmpty()) {
        m_output->moveCursor(QTextCursor::End);
        m_output->insertPlainText(rest);
    }
    ShowState(QStringLiteral("Board away, retrying"));
    // Never reconnect from inside the socket's own signal: through the event loop.
    m_retryTimer.start(0);
}

void TerminalWindow::OnError(QAbstractSocket::SocketError) {
    // A connection that was up ends in disconnected(); here only a connect that failed.
    if (m_machine.CurrentState() == ConnectionMachine::State::Connecting) ConnectFailed();
}

void TerminalWindow::OnConnectTimeout() {
    if (m_machine.CurrentState() == ConnectionMachine::State::Connecting) ConnectFailed();
}

void TerminalWindow::ConnectFailed() {
    if (m_closing) return;
    m_connectTimer.stop();
    // Ends the attempt so that the next connectToHost starts from an unconnected socket. The
    // machine is still in Connecting here, so OnDisconnected ignores a disconnected() that this
    // causes.
    m_socket.abort();
    m_machine.OnConnectFailed(m_clock.Now());
    ShowState(QStringLiteral("Board away, retrying"));
    // Zero only hands over to Step, which gets the real wait from the machine.
    m_retryTimer.start(0);
}

void TerminalWindow::OnReadyRead() {
    const QByteArray bytes = m_socket.readAll();
    m_received += bytes;
    // With keptBytes at 1000, a size of 1001 is cut to the newest 500 bytes.
    if (m_received.size() > m_options.keptBytes) {
        // Trimmed to half at once, so that a steady stream re-renders seldom.
        m_received.remove(0, m_received.size() - m_options.keptBytes / 2);
        // The new bytes are already in m_received and are drawn with the rest, so the code below
        // must not add them a second time.
        Render();
        return;
    }
    QScrollBar* bar = m_output->verticalScrollBar();
    // Read before the insert: the new text raises the maximum, and a view that was at the end
    // would no longer compare equal.
    const bool atEnd = bar->value() == bar->maximum();
    // insertPlainText writes at the cursor and replaces a selection, and the user may have moved
    // or selected with the mouse.
    m_output->moveCursor(QTextCursor::End);
    m_output->insertPlainText(m_text.Take(bytes));
    if (atEnd) bar->setValue(bar->maximum());
}

void TerminalWindow::OnSend() {
    // Return in the line field leads here even while the button is disabled; the typed text then
    // stays in the field.
    if (!IsConnected()) return;
    const auto end = static_cast<LineEnd>(m_lineEnd->currentData().toInt());
    m_socket.write(LineBytes(m_line->text(), end));
    m_line->clear();
}

void TerminalWindow::OnModeToggled() { Render(); }

void TerminalWindow::Render() {
    // A fresh converter starts with no pending CR and at column zero, as feeding all the kept
    // bytes again requires. OnReadyRead then carries on from the state it ends in.
    m_text = TerminalText(m_hex->isChecked() ? TerminalText::Mode::Hex : TerminalText::Mode::Text);
    m_output->setPlainText(m_text.Take(m_received));
    m_output->moveCursor(QTextCursor::End);
}

void TerminalWindow::ShowState(const QString& text) {
    m_state->setText(text);
    m_state->setAccessibleName(text);
}

void TerminalWindow::closeEvent(QCloseEvent* event) {
    // The connection ends with the window, and no reconnect follows.
    m_closing = true;
    m_retryTimer.stop();
    m_connectTimer.stop();
    m_machine.Pause();
    // This can emit disconnected() at once; m_closing, already set, keeps OnDisconnected from
    // arming the retry timer again.
    m_socket.abort();
    QWidget::closeEvent(event);
}

}  // namespace quorvane
