// SPDX-License-Identifier: MIT
#include "app/ScanWorker.h"

#include <QMetaObject>

namespace quorvane {

// The scan's events, on the worker thread, into the mailbox.
class ScanWorker::Relay final : public ScanEvents {
public:
    explicit Relay(ScanWorker& owner) : m_owner(owner) {}
    void OnLog(LogLevel level, const std::string& text) override {
        m_owner.Post({Report::Kind::Log, level, text});
    }
    void OnDevice(const EnetPacket& record, const std::string& line) override {
        m_owner.Post({Report::Kind::Device, LogLevel::Shown, line, record});
    }

private:
    ScanWorker& m_owner;
};

ScanWorker::ScanWorker(ScanToolsFactory factory, ScanOptions options, QObject* parent)
    : QObject(parent), m_factory(std::move(factory)), m_options(options) {}

ScanWorker::~ScanWorker() { Stop(); }

bool ScanWorker::Start() {
    if (m_running) return false;
    Join();
    m_scan.reset();
    m_tools = m_factory();
    m_relay = std::make_unique<Relay>(*this);
    m_scan =
        std::make_unique<DiscoveryScan>(*m_tools.transport, *m_tools.clock, *m_relay, m_options);
    m_running = true;
    m_thread = std::thread(&ScanWorker::RunWorker, this);
    return true;
}

void ScanWorker::Cancel() {
    if (m_scan) m_scan->Cancel();
}

void ScanWorker::Stop() {
    Cancel();
    Join();
    std::lock_guard lock(m_mutex);
    m_mailbox.clear();
    m_running = false;
}

void ScanWorker::Join() {
    if (m_thread.joinable()) m_thread.join();
}

void ScanWorker::RunWorker() {
    const ScanResult result = m_scan->RunDiscovery();
    Report done;
    done.kind = Report::Kind::Finished;
    done.result = result;
    Post(std::move(done));
}

void ScanWorker::Post(Report report) {
    {
        std::lock_guard lock(m_mutex);
        m_mailbox.push_back(std::move(report));
    }
    // By name and without arguments: the call carries no data across threads, the mailbox does.
    QMetaObject::invokeMethod(this, "Deliver", Qt::QueuedConnection);
}

void ScanWorker::Deliver() {
    // One report at a time: a receiver that opens a nested event loop gets the rest in order.
    for (;;) {
        Report report;
        {
            std::lock_guard lock(m_mutex);
            if (m_mailbox.empty()) return;
            report = std::move(m_mailbox.front());
            m_mailbox.pop_front();
        }
        switch (report.kind) {
            case Report::Kind::Log:
                emit LogLine(report.level, QString::fromStdString(report.text));
                break;
            case Report::Kind::Device:
                emit DeviceFound(report.record, QString::fromStdString(report.text));
                break;
            case Report::Kind::Finished:
                Join();  // the worker has posted its last report and is ending
                m_running = false;
                emit Finished(report.result);
                break;
        }
    }
}

}  // namespace quorvane
