// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QTcpSocket>
#include <QTimer>
#include <QWidget>

#include "app/TerminalText.h"
#include "core/network/Clock.h"
#include "core/serial/ConnectionMachine.h"
#include "core/wire/Ipv4.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quorvane {

struct TerminalOptions {
    // The pauses between connects, as the tty bridge makes them; tests make them short.
    ConnectionPolicy policy;
    // A connect that has not been answered by then counts as failed.
    int connectTimeoutMs = 3000;
    // The received bytes kept for the toggle between text and hex; the oldest go first.
    int keptBytes = 256 * 1024;
};

// A window of its own on a board's serial line: connected to the board's TCP port while it is
// open, reconnecting with a growing pause when the connection drops or cannot be made. It
// shows the board's bytes as text or hex and sends a typed line with the chosen line end.
// Everything runs on the GUI thread's event loop; nothing waits for the socket.
class TerminalWindow : public QWidget {
    Q_OBJECT

public:
    enum class LineEnd { None, Cr, Lf, CrLf };

    TerminalWindow(Ipv4Endpoint board, TerminalOptions options, QWidget* parent = nullptr);
    ~TerminalWindow() override;

    // A typed line as it goes to the board: its UTF-8 bytes, then the line end.
    static QByteArray LineBytes(const QString& line, LineEnd end);

    Ipv4Endpoint Board() const { return m_board; }
    bool IsConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void OnConnected();
    void OnDisconnected();
    void OnError(QAbstractSocket::SocketError error);
    void OnReadyRead();
    void OnConnectTimeout();
    void OnSend();
    void OnModeToggled();

private:
    void CreateControls();
    // Does what the connection machine says is due, and arms the timer for what comes next.
    void Step();
    void ConnectFailed();
    void ShowState(const QString& text);
    void Render();

    Ipv4Endpoint m_board;
    QString m_boardText;  // "A.B.C.D:P"
    TerminalOptions m_options;
    SteadyClock m_clock;
    ConnectionMachine m_machine;
    QTcpSocket m_socket;
    QTimer m_retryTimer;
    QTimer m_connectTimer;
    QByteArray m_received;
    TerminalText m_text{TerminalText::Mode::Text};
    bool m_closing = false;

    QLabel* m_state = nullptr;
    QPlainTextEdit* m_output = nullptr;
    QCheckBox* m_hex = nullptr;
    QLineEdit* m_line = nullptr;
    QComboBox* m_lineEnd = nullptr;
    QPushButton* m_send = nullptr;
};

}  // namespace quorvane
