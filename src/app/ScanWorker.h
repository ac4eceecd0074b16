// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/discovery/BoardTable.h"
#include "core/discovery/DiscoveryScan.h"
#include "core/network/Clock.h"
#include "core/network/UdpTransport.h"

namespace quorvane {

// What one scan runs on: the socket and the clock. The program makes real ones; tests fakes.
struct ScanTools {
    std::unique_ptr<Clock> clock;
    std::unique_ptr<UdpTransport> transport;
};
using ScanToolsFactory = std::function<ScanTools()>;

// How the worker's reports reach the owner's thread: in batches of at most batchLines devices,
// and for at most budget of the owner's time per delivery (measured on clock; the steady clock
// when null), after which the rest waits for the next turn of the event loop, so that input is
// handled in between. A batch holds no more lines than the owner took in one budget at the pace
// of the batch before, so that a slow owner does not overrun the budget by a whole batch, and
// no fewer than an eighth of batchLines.
struct DeliveryPacing {
    Clock* clock = nullptr;  // outlives the worker
    // Two deliveries may run back to back before a timer's turn, a repaint between them.
    Duration budget{5};
    std::size_t batchLines = 2048;
};

// A device reply as the owner receives it: the record (received form), where it came from and
// its log line.
struct FoundBoard {
    BoardRecord record{};
    ReplySource source;
    QString line;
};

// Runs one discovery scan at a time on a worker thread and reports it, in order, on the thread
// that owns this object: log lines and batches of devices as they come, then Finished. The
// worker never touches a widget: it leaves its reports in a locked mailbox, those of each read of
// the socket at once, and wakes the owner's event loop, by one queued call, only when the
// mailbox goes from empty to not empty.
class ScanWorker : public QObject {
    Q_OBJECT

public:
    // The worker thread's name, as the system shows it.
    static constexpr const char* WORKER_THREAD_NAME = "scan";
    // How much lower than the owner's thread the worker runs once the scan's receiving thread
    // has started: while replies come faster than the window can list them, the window's thread
    // and the receiving thread get the processor first, and the replies wait in the ring.
    static constexpr int WORKER_NICENESS = 10;

    ScanWorker(ScanToolsFactory factory, ScanOptions options, DeliveryPacing pacing = {},
               QObject* parent = nullptr);
    // Stops the worker: nothing runs or reports after.
    ~ScanWorker() override;

    // Starts a scan; false (and nothing started) while one runs.
    bool Start();
    // Ends a running scan at its next step; a wait in progress ends at once. Any thread.
    void Cancel();
    // Cancels, waits for the worker thread to end and drops what it has not yet reported.
    void Stop();
    // From Start until Finished has been emitted (or Stop).
    bool IsRunning() const { return m_running; }
    const ScanOptions& Options() const { return m_options; }
    // The options of the next scans; a running scan keeps its own.
    void SetOptions(ScanOptions options) { m_options = std::move(options); }

signals:
    void LogLine(quorvane::LogLevel level, const QString& text);
    void BoardsFound(const std::vector<quorvane::FoundBoard>& devices);
    void Finished(const quorvane::ScanResult& result);

private slots:
    void Deliver();

private:
    struct Report {
        enum class Kind { Log, Board, Finished };
        Kind kind = Kind::Log;
        LogLevel level = LogLevel::Note;
        QString text;
        FoundBoard device;
        ScanResult result{};
    };
    class Relay;

    void Post(std::vector<Report> reports);  // worker thread
    void RunWorker();          // worker thread
    void Join();
    void Wake();
    // Emits the next report, or the next run of device reports as one batch.
    void DeliverNext();
    // The next report, out of m_pending.
    Report TakePending();
    // Sizes the next batch from what the owner took for this one.
    void FitBatchToBudget(std::size_t lines, TimePoint::duration took);
    // The smallest batch: an eighth of batchLines.
    std::size_t FewestLines() const;

    ScanToolsFactory m_factory;
    ScanOptions m_options;
    DeliveryPacing m_pacing;
    SteadyClock m_steadyClock;
    bool m_running = false;
    std::size_t m_batchLines = 0;  // the next batch's limit; the owner's thread only

    std::mutex m_mutex;
    std::deque<std::vector<Report>> m_mailbox;  // guarded by m_mutex: what each Post left
    bool m_wakePosted = false;      // guarded by m_mutex
    // Taken from the mailbox, not yet emitted, from m_pending.front()[m_pendingAt] on; the
    // owner's thread only. No vector in it is empty.
    std::deque<std::vector<Report>> m_pending;
    std::size_t m_pendingAt = 0;

    ScanTools m_tools;
    std::unique_ptr<Relay> m_relay;
    std::unique_ptr<DiscoveryScan> m_scan;
    std::thread m_thread;
};

}  // namespace quorvane
