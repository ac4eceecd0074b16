// SPDX-License-Identifier: MIT
#include "cli/ConnectCommand.h"

#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "cli/ScanRunner.h"
#include "core/discovery/BoardTable.h"
#include "core/network/ErrorText.h"
#include "core/serial/PosixTcpConnection.h"
#include "core/wire/DecimalNumber.h"

namespace quorvane::cli {

namespace {

// Returned when the connection cannot be made or is lost. It has the same number as
// EXIT_WRONG_TYPE, which this command does not return.
constexpr int EXIT_CONNECTION = 3;
constexpr std::uint8_t ESCAPE = 0x1D;  // Ctrl-]
constexpr int CONNECT_TIMEOUT_MS = 5000;

// Puts the terminal in raw mode while it lives.
class RawTerminal {
public:
    explicit RawTerminal(int fd) : m_fd(fd) {
        // When the settings cannot be read m_active stays false, so the destructor does not write
        // back a state that was never saved.
        if (::tcgetattr(fd, &m_saved) != 0) return;
        termios raw = m_saved;
        ::cfmakeraw(&raw);
        m_active = ::tcsetattr(fd, TCSANOW, &raw) == 0;
    }
    ~RawTerminal() {
        // Runs on every return from Session, or earlier when the optional holding this object is
        // reset, so the shell gets its terminal back as it was.
        if (m_active) ::tcsetattr(m_fd, TCSANOW, &m_saved);
    }

private:
    int m_fd;
    termios m_saved{};
    bool m_active = false;
};

// Repeats because write may take only a part: if 60 of 100 bytes are taken, data moves on by 60
// and 40 remain. False means an error that waiting cannot cure.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (errno != EAGAIN) return false;
            // The descriptor is full for now. The wait ends when there is room, or after a second,
            // and the write is tried again either way.
            pollfd wait{fd, POLLOUT, 0};
            ::poll(&wait, 1, 1000);
            continue;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool SendAll(int socket, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL makes a connection closed by the board an error return; without it SIGPIPE
        // would by default end the process with the terminal still raw.
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        // The socket's send buffer is full. Waiting for room instead of failing lets a slow serial
        // line hold back fast input.
        if (sent < 0 && errno == EAGAIN) {
            pollfd wait{socket, POLLOUT, 0};
            ::poll(&wait, 1, 1000);
            continue;
        }
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

std::string Hex(const std::uint8_t* data, std::size_t size) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        // High half first, then the low half and a space: 0x1D becomes "1d ", so each byte takes
        // three characters.
        text += DIGITS[data[i] >> 4];
        text += DIGITS[data[i] & 15];
        text += ' ';
    }
    return text;
}

}  // namespace

// Splits at the last colon and needs both halves to parse. Port 0 and anything over 65535 give
// nothing, as does text without a colon.
std::optional<Ipv4Endpoint> ParseEndpoint(const std::string& text) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    const auto address = ParseIpv4(text.substr(0, colon));
    const auto port = ParseDecimal(text.substr(colon + 1), 65535);
    if (!address || !port || *port == 0) return std::nullopt;
    return Ipv4Endpoint{*address, static_cast<std::uint16_t>(*port)};
}

ConnectCommand::ConnectCommand(CLI::App& app)
    : CliCommand(app.add_subcommand(
          "connect", "Talk to a board's serial line from this terminal or through a pipe")) {
    m_command
        ->add_option("BOARD", m_board,
                     "The board's MAC address (e.g. 00-0A-1B-2C-3D-4E) or IP:PORT")
        ->required()
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                // An empty string tells CLI11 that the value is accepted; any other text is the
                // error shown.
                if (ParseMac(value) || ParseEndpoint(value)) return {};
                return "'" + value + "' is neither a MAC address (six hex pairs) nor IP:PORT";
            },
            "MAC|IP:PORT"));
    m_command->add_flag("--hex", m_hex, "Show the board's bytes in hex");
    m_command->add_flag("--crlf", m_crlf, "Send Enter as CR LF");
    m_command
        ->add_option("--idle", m_idle,
                     "Without a terminal: end this many seconds after the board fell quiet "
                     "once the input ended (default 1)")
        ->type_name("SECONDS")
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                // Only checked here: m_idle stays text, and Session parses it again.
                const auto seconds = ParseDecimalSeconds(value);
                if (seconds && *seconds >= 0 && *seconds <= 3600) return {};
                return "'" + value + "' is not a number of seconds from 0 to 3600";
            },
            "SECONDS"));
    m_target.AddTo(*m_command, TargetOptions::Boards::One);
}

// An endpoint is returned without a scan. A MAC needs a scan that finds exactly one board with it.
// status is meaningful only when nothing is returned.
std::optional<Ipv4Endpoint> ConnectCommand::FindBoard(CliEnvironment& env, int& status) const {
    if (const auto endpoint = ParseEndpoint(m_board)) return endpoint;
    const auto options = m_target.ToScanOptions(env);
    // Set ahead of the two early returns below, for unusable options and for a failed scan; the
    // later cases replace it.
    status = EXIT_USAGE;
    if (!options) return std::nullopt;
    // Cannot be empty: the option's check admitted only a MAC or an endpoint, and an endpoint has
    // already been returned.
    const MacAddress mac = *ParseMac(m_board);
    const ScanOutcome outcome = RunScan(env, *options, m_target.verbose, nullptr, mac);
    if (outcome.result.status != 0) return std::nullopt;
    const auto variants = outcome.table.Find(mac);
    if (variants.empty()) {
        env.err << "No board with MAC " << FormatMac(6, mac.data()) << " answered ("
                << outcome.result.boardsHeard << " other boards did)" << std::endl;
        status = EXIT_NOT_FOUND;
        return std::nullopt;
    }
    if (variants.size() > 1) {
        env.err << AmbiguousMacText(variants.size(), mac) << std::endl;
        status = EXIT_AMBIGUOUS;
        return std::nullopt;
    }
    const BoardRecord& record = variants.front()->record;
    // Zero in either field means there is nothing to connect to, however well the board answered
    // the scan.
    if (record.ipAddress == 0 || record.tcpPort == 0) {
        env.err << "The board with MAC " << FormatMac(6, mac.data())
                << " reports no address and port to connect to" << std::endl;
        status = EXIT_NOT_FOUND;
        return std::nullopt;
    }
    return Ipv4Endpoint{record.ipAddress, record.tcpPort};
}

int ConnectCommand::Run(CliEnvironment& env) {
    int status = EXIT_USAGE;
    const std::optional<Ipv4Endpoint> board = FindBoard(env, status);
    if (!board) return status;
    const std::string where = AddressToText(board->address) + ":" + std::to_string(board->port);
    int error = 0;
    auto connection = PosixTcpConnection::Start(*board, {}, error);
    if (connection) {
        // Start may return while the connection is still being made. The socket turns writable
        // once the attempt has ended, well or badly, and ConnectResult tells which.
        pollfd wait{connection->Fd(), POLLOUT, 0};
        // Any result of poll but 1 is reported as a time-out.
        error = ::poll(&wait, 1, CONNECT_TIMEOUT_MS) == 1 ? connection->ConnectResult() : ETIMEDOUT;
    }
    if (error != 0) {
        env.err << "quorvane-cli: cannot connect to " << where << ": " << GetErrorText(error)
                << std::endl;
        return EXIT_CONNECTION;
    }
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    if (terminal) {
        env.err << "Connected to " << where << "; Ctrl-] then q quits" << std::endl;
    }
    // Session writes to the standard output descriptor directly, so anything still buffered in the
    // stream has to go out first to keep the order.
    env.out.flush();
    return Session(env, connection->Fd(), terminal);
}

// Carries bytes both ways in one thread until the board closes, the user quits, writing fails, or
// the board stays quiet after the input has ended.
int ConnectCommand::Session(CliEnvironment& env, int socket, bool terminal) const {
    // An optional, so that raw mode can be ended before a closing message; in raw mode a plain
    // newline does not return to the first column.
    std::optional<RawTerminal> raw;
    if (terminal) raw.emplace(STDIN_FILENO);
    // Seconds become rounded milliseconds: "0.5" gives 500, and the largest value allowed, 3600,
    // gives 3600000, which fits an int. Text that does not parse counts as one second.
    const int idleMs =
        static_cast<int>(std::lround(ParseDecimalSeconds(m_idle).value_or(1.0) * 1000.0));
    bool inputOpen = true;
    // Lives outside the loop because Ctrl-] and the key after it usually arrive in separate reads.
    bool escaped = false;
    std::array<std::uint8_t, 16384> buffer;
    for (;;) {
        // poll passes over a negative descriptor and leaves its revents at 0, so an ended input no
        // longer wakes the loop.
        pollfd fds[2] = {{socket, POLLIN, 0}, {inputOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        // Waits without limit while input may still come. Once it has ended each wait is limited
        // to idleMs, and bytes from the board start the time afresh.
        const int ready = ::poll(fds, 2, inputOpen ? -1 : idleMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return EXIT_FOUND;  // quiet after the input ended
        // Any event counts, not only POLLIN: a hang-up or an error also leads to recv, which then
        // tells what happened.
        if (fds[0].revents != 0) {
            const ssize_t got = ::recv(socket, buffer.data(), buffer.size(), 0);
            if (got <= 0) {
                // Nothing to read after all, which is no sign of a lost connection.
                if (got < 0 && errno == EAGAIN) continue;
                if (raw) raw.reset();
                // A pipe whose input ended has what it came for; anything else lost the board.
                if (!inputOpen) return EXIT_FOUND;
                env.err << "\r\nquorvane-cli: the board closed the connection" << std::endl;
                return EXIT_CONNECTION;
            }
            const auto size = static_cast<std::size_t>(got);
            const bool ok = m_hex ? [&] {
                const std::string text = Hex(buffer.data(), size);
                return WriteAll(STDOUT_FILENO, reinterpret_cast<const std::uint8_t*>(text.data()),
                                text.size());
            }()
                                  : WriteAll(STDOUT_FILENO, buffer.data(), size);
            // Standard output no longer takes the bytes, so there is no use in receiving more.
            if (!ok) return EXIT_USAGE;
        }
        if (inputOpen && fds[1].revents != 0) {
            const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
            // The end of the input, or a read error, does not end the session: the board's answer
            // may still be on its way, so the loop goes on with the time-out in force.
            if (got <= 0) {
                inputOpen = false;
                continue;
            }
            std::vector<std::uint8_t> out;
            // Room for the worst case, where --crlf turns each byte into two.
            out.reserve(static_cast<std::size_t>(got) * 2);
            for (ssize_t i = 0; i < got; ++i) {
                const std::uint8_t byte = buffer[static_cast<std::size_t>(i)];
                // The escape key counts only on a terminal; in piped data 0x1D is sent like any
                // other byte.
                if (terminal && escaped) {
                    escaped = false;
                    if (byte == 'q' || byte == 'Q') {
                        // Restores the terminal before returning, so the line break is written in
                        // its normal mode.
                        raw.reset();
                        env.err << "\r\n";
                        return EXIT_FOUND;
                    }
                    if (byte != ESCAPE) continue;  // Ctrl-] Ctrl-] sends one Ctrl-]
                } else if (terminal && byte == ESCAPE) {
                    escaped = true;
                    continue;
                }
                // Either byte counts as Enter, as a raw terminal sends CR for the key while piped
                // text usually ends its lines with LF.
                if (m_crlf && (byte == '\r' || byte == '\n')) {
                    out.push_back('\r');
                    out.push_back('\n');
                    continue;
                }
                out.push_back(byte);
            }
            // out can be empty when the read held nothing but the escape key or a key dropped
            // after it.
            if (!out.empty() && !SendAll(socket, out.data(), out.size())) {
                // Restored first, so that the message prints on a terminal in its normal mode.
                if (raw) raw.reset();
                env.err << "quorvane-cli: the connection was lost" << std::endl;
                return EXIT_CONNECTION;
            }
        }
    }
}

}  // namespace quorvane::cli
