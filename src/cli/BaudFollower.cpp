// SPDX-License-Identifier: MIT
#include "cli/BaudFollower.h"

#include <sstream>

#include "core/discovery/BoardTable.h"
#include "core/discovery/CommandRoute.h"
#include "core/discovery/SendConfiguration.h"
#include "core/wire/ConfigurationCommand.h"

namespace quorvane::cli {

namespace {

// As configure waits: the time a board takes to apply a command, then one whole scan.
constexpr Duration APPLY_WAIT{3000};
constexpr Duration POLL_INTERVAL{250};

}  // namespace

// env and stopper are kept by reference and must outlive the follower; the options are its own
// copy, from which those of each scan derive.
BaudFollower::BaudFollower(CliEnvironment& env, ScanOptions options, MacAddress mac,
                           ScanStopper& stopper, Log log)
    : m_env(env),
      m_options(std::move(options)),
      m_mac(mac),
      m_stopper(stopper),
      m_log(std::move(log)) {}

std::optional<BoardEntry> BaudFollower::Scan(const ScanOptions& options) {
    // The scan's own lines would interleave with the bridge's; its answer is what counts.
    std::ostringstream out, err;
    // The transport, clock and interface listing are the caller's, so the scan runs on the same
    // network and time; only its text ends up in the local streams.
    CliEnvironment quiet{out, err, false, m_env.makeTransport, m_env.clock};
    quiet.listInterfaces = m_env.listInterfaces;
    const ScanOutcome outcome = RunScan(quiet, options, false, &m_stopper, m_mac);
    const auto variants = outcome.table.Find(m_mac);
    // Several variants under one MAC leave it unclear which board would be changed, so they count
    // like no answer. The entry is returned as a copy because the table ends with this function.
    if (variants.size() != 1) return std::nullopt;
    return *variants.front();
}

std::optional<std::uint32_t> BaudFollower::Follow(std::uint32_t baud) {
    const std::string text = std::to_string(baud);
    if (!ParseBaud(text)) {
        m_log(text + " baud is not a rate the board has (1200 to 115200); not followed");
        return std::nullopt;
    }
    ScanOptions find = m_options;
    find.expect = 1;
    const std::optional<BoardEntry> board = Scan(find);
    if (!board) {
        m_log("the board did not answer (or several did); its rate stays");
        return std::nullopt;
    }
    // A baud code without a known rate counts as 115200, here and in the polls below.
    const std::uint32_t before = BaudRate(board->record.baudCode).value_or(115200);
    if (before == baud) return baud;
    if (!IsConfigurable(board->record.deviceType)) {
        m_log("the board is not of type 201 and takes no configuration command; its rate stays");
        return before;
    }
    // The command carries a full set of settings, so it starts from what the board just reported
    // and changes the rate alone.
    ConfigSettings wanted = SettingsOf(board->record);
    wanted.baud = text;
    ScanOptions boardScan = m_options;
    boardScan.targets = RouteCommand(*board, m_options.targets);
    const std::shared_ptr<UdpTransport> transport = m_env.makeTransport();
    const SendStatus sent = SendConfiguration(*transport, boardScan.targets,
                                              BuildConfigurationCommand(board->record.mac, wanted),
                                              [this](LogLevel level, const std::string& line) {
                                                  if (level != LogLevel::Note) m_log(line);
                                              });
    if (sent != SendStatus::Sent) {
        m_log("the configuration command could not be sent; the board's rate stays " +
              std::to_string(before));
        return before;
    }
    m_log("sent the board one configuration command: " + std::to_string(before) + " baud to " +
          text + ", every other setting kept");
    // Short scans until the board shows the rate, as configure verifies.
    ScanOptions poll = boardScan;
    // A short window without retries keeps each poll brief, so that a changed rate is noticed soon
    // and Stopped() is checked often.
    poll.window = POLL_INTERVAL;
    poll.retries = 0;
    poll.expect = 0;
    poll.quiet.reset();
    // Counted from after the send: with a scan window of 1000, new polls may start for 3000 + 1000
    // = 4000. The time is tested only between scans, so the last one may end later.
    const TimePoint deadline = m_env.clock.Now() + APPLY_WAIT + m_options.window;
    // If no poll is answered, the rate from before the command is what gets logged and returned.
    std::uint32_t seen = before;
    while (!m_stopper.Stopped() && m_env.clock.Now() < deadline) {
        if (const auto now = Scan(poll)) {
            seen = BaudRate(now->record.baudCode).value_or(115200);
            if (seen == baud) {
                m_log("the board runs at " + text + " baud now");
                return baud;
            }
        }
    }
    m_log("not confirmed: the board still reports " + std::to_string(seen) + " baud");
    return seen;
}

}  // namespace quorvane::cli
