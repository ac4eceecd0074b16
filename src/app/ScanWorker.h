// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "protocol/Clock.h"
#include "protocol/DiscoveryScan.h"
#include "protocol/UdpTransport.h"

namespace quorvane {

// What one scan runs on: the socket and the clock. The program makes real ones; tests fakes.
struct ScanTools {
    std::unique_ptr<Clock> clock;
    std::unique_ptr<UdpTransport> transport;
};
using ScanToolsFactory = std::function<ScanTools()>;

// Runs one discovery scan at a time on a worker thread and reports it, in order, on the thread
// that owns this object: log lines and devices as they come, then Finished. The worker never
// touches a widget: it leaves each report in a locked mailbox and asks the owner's event loop,
// by a queued call, to empty it.
class ScanWorker : public QObject {
    Q_OBJECT

public:
    ScanWorker(ScanToolsFactory factory, ScanOptions options, QObject* parent = nullptr);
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

signals:
    void LogLine(quorvane::LogLevel level, const QString& text);
    void DeviceFound(const quorvane::EnetPacket& record, const QString& line);
    void Finished(const quorvane::ScanResult& result);

private slots:
    void Deliver();

private:
    struct Report {
        enum class Kind { Log, Device, Finished };
        Kind kind = Kind::Log;
        LogLevel level = LogLevel::Note;
        std::string text;
        EnetPacket record{};
        ScanResult result{};
    };
    class Relay;

    void Post(Report report);  // worker thread
    void RunWorker();          // worker thread
    void Join();

    ScanToolsFactory m_factory;
    ScanOptions m_options;
    bool m_running = false;

    std::mutex m_mutex;
    std::deque<Report> m_mailbox;  // guarded by m_mutex

    ScanTools m_tools;
    std::unique_ptr<Relay> m_relay;
    std::unique_ptr<DiscoveryScan> m_scan;
    std::thread m_thread;
};

}  // namespace quorvane
