// SPDX-License-Identifier: MIT
#include "app/ScanWorker.h"

#include <QMetaObject>
#include <algorithm>
#include <iterator>

namespace quorvane {

// The scan's events, on the worker thread, into the mailbox.
class ScanWorker::Relay final : public ScanEvents {
public:
    explicit Relay(ScanWorker& owner) : m_owner(owner) {}
    void OnLog(LogLevel level, const std::string& text) override {
        Report report;
        report.level = level;
        report.text = QString::fromStdString(text);
        m_owner.Post(std::move(report));
    }
    void OnReply(const ScanReply& reply) override {
        if (!reply.kept) return;
        Report report;
        report.kind = Report::Kind::Board;
        report.level = LogLevel::Shown;
        report.device = {reply.record, reply.source, QString::fromStdString(reply.Line())};
        m_owner.Post(std::move(report));
    }

private:
    ScanWorker& m_owner;
};

ScanWorker::ScanWorker(ScanToolsFactory factory, ScanOptions options, DeliveryPacing pacing,
                       QObject* parent)
    : QObject(parent), m_factory(std::move(factory)), m_options(options), m_pacing(pacing) {
    if (m_pacing.clock == nullptr) m_pacing.clock = &m_steadyClock;
    if (m_pacing.batchLines == 0) m_pacing.batchLines = 1;
    m_batchLines = m_pacing.batchLines;
}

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
    m_pending.clear();
    m_wakePosted = false;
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
        if (m_wakePosted) return;  // a delivery is on its way and takes this one too
        m_wakePosted = true;
    }
    Wake();
}

void ScanWorker::Wake() {
    // By name and without arguments: the call carries no data across threads, the mailbox does.
    QMetaObject::invokeMethod(this, "Deliver", Qt::QueuedConnection);
}

void ScanWorker::Deliver() {
    const TimePoint start = m_pacing.clock->Now();
    for (;;) {
        if (m_pending.empty()) {
            std::lock_guard lock(m_mutex);
            if (m_mailbox.empty()) {
                m_wakePosted = false;
                return;
            }
            m_pending.insert(m_pending.end(), std::make_move_iterator(m_mailbox.begin()),
                             std::make_move_iterator(m_mailbox.end()));
            m_mailbox.clear();
        }
        DeliverNext();
        if (m_pacing.clock->Now() - start >= m_pacing.budget) {
            // The rest waits behind the input that came meanwhile.
            std::lock_guard lock(m_mutex);
            m_wakePosted = true;
            Wake();
            return;
        }
    }
}

void ScanWorker::DeliverNext() {
    // Each report leaves the queue before it is emitted: a receiver that opens a nested event
    // loop gets the rest, in order, from the deliveries that run in it.
    Report report = std::move(m_pending.front());
    m_pending.pop_front();
    switch (report.kind) {
        case Report::Kind::Log:
            emit LogLine(report.level, report.text);
            break;
        case Report::Kind::Board: {
            std::vector<FoundBoard> batch;
            batch.push_back(std::move(report.device));
            while (batch.size() < m_batchLines && !m_pending.empty() &&
                   m_pending.front().kind == Report::Kind::Board) {
                batch.push_back(std::move(m_pending.front().device));
                m_pending.pop_front();
            }
            const TimePoint before = m_pacing.clock->Now();
            emit BoardsFound(batch);
            FitBatchToBudget(batch.size(), m_pacing.clock->Now() - before);
            break;
        }
        case Report::Kind::Finished:
            Join();  // the worker has posted its last report and is ending
            m_running = false;
            emit Finished(report.result);
            break;
    }
}

void ScanWorker::FitBatchToBudget(std::size_t lines, TimePoint::duration took) {
    if (took <= TimePoint::duration::zero()) {
        m_batchLines = m_pacing.batchLines;
        return;
    }
    // The owner's work per batch whatever its size (the list's layout, its selection) would
    // otherwise shrink the batches down to a line each once it alone fills the budget.
    const std::size_t fewest = std::max<std::size_t>(1, m_pacing.batchLines / 8);
    const double fit = double(lines) * std::chrono::duration<double>(m_pacing.budget).count() /
                       std::chrono::duration<double>(took).count();
    m_batchLines = fit >= double(m_pacing.batchLines) ? m_pacing.batchLines
                                                      : std::max(fewest, std::size_t(fit));
}

}  // namespace quorvane
