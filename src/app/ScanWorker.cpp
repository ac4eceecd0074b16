// SPDX-License-Identifier: MIT
#include "app/ScanWorker.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QMetaObject>
#include <algorithm>
#include <cerrno>
#include <iterator>

namespace quorvane {

namespace {

// Linux gives each thread a nice value of its own; any thread may raise its own.
void LowerThisThreadsPriority(int by) {
    const auto self = static_cast<id_t>(::gettid());
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, self);
    if (errno == 0) (void)::setpriority(PRIO_PROCESS, self, std::min(now + by, 19));
}

}  // namespace

// The scan's events, on the worker thread, into the mailbox: a log line at once, device reports
// held until the read that brought them is handled, so that the two threads meet at the lock
// once per read of the socket, not once per reply.
class ScanWorker::Relay final : public ScanEvents {
public:
    explicit Relay(ScanWorker& owner) : m_owner(owner) {}
    void OnLog(LogLevel level, const std::string& text) override {
        Report report;
        report.level = level;
        report.text = QString::fromStdString(text);
        m_held.push_back(std::move(report));
        Flush();
    }
    void OnReply(const ScanReply& reply) override {
        if (!reply.kept) return;
        Report report;
        report.kind = Report::Kind::Board;
        report.level = LogLevel::Shown;
        report.device = {reply.record, reply.source, QString::fromStdString(reply.Line())};
        m_held.push_back(std::move(report));
    }
    // The window's thread and the receiving thread come first; the lines wait in the ring.
    void OnReceiving() override { LowerThisThreadsPriority(WORKER_NICENESS); }
    void OnProgress(Duration, std::size_t) override { Flush(); }
    void Flush() {
        if (m_held.empty()) return;
        m_owner.Post(std::move(m_held));
        m_held = {};
    }

private:
    ScanWorker& m_owner;
    std::vector<Report> m_held;
};

ScanWorker::ScanWorker(ScanToolsFactory factory, ScanOptions options, DeliveryPacing pacing,
                       QObject* parent)
    : QObject(parent), m_factory(std::move(factory)), m_options(options), m_pacing(pacing) {
    if (m_pacing.clock == nullptr) m_pacing.clock = &m_steadyClock;
    if (m_pacing.batchLines == 0) m_pacing.batchLines = 1;
    // Until a batch has been timed the owner's pace is unknown: the first is the smallest.
    m_batchLines = FewestLines();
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
    m_pendingAt = 0;
    m_wakePosted = false;
    m_running = false;
}

void ScanWorker::Join() {
    if (m_thread.joinable()) m_thread.join();
}

void ScanWorker::RunWorker() {
    (void)::pthread_setname_np(::pthread_self(), WORKER_THREAD_NAME);
    const ScanResult result = m_scan->RunDiscovery();
    m_relay->Flush();
    std::vector<Report> done(1);
    done[0].kind = Report::Kind::Finished;
    done[0].result = result;
    Post(std::move(done));
}

void ScanWorker::Post(std::vector<Report> reports) {
    {
        std::lock_guard lock(m_mutex);
        m_mailbox.push_back(std::move(reports));
        if (m_wakePosted) return;  // a delivery is on its way and takes these too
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
            // The reports stay in the vectors they were posted in: taking them costs nothing
            // however many piled up.
            m_pending.swap(m_mailbox);
            m_pendingAt = 0;
        }
        const TimePoint before = m_pacing.clock->Now();
        DeliverNext();
        const TimePoint now = m_pacing.clock->Now();
        // Another step only where one like this still fits in the budget.
        if (now - start + (now - before) > m_pacing.budget) {
            // The rest waits behind the input that came meanwhile.
            std::lock_guard lock(m_mutex);
            m_wakePosted = true;
            Wake();
            return;
        }
    }
}

ScanWorker::Report ScanWorker::TakePending() {
    Report report = std::move(m_pending.front()[m_pendingAt]);
    if (++m_pendingAt == m_pending.front().size()) {
        m_pending.pop_front();
        m_pendingAt = 0;
    }
    return report;
}

void ScanWorker::DeliverNext() {
    // Each report leaves the queue before it is emitted: a receiver that opens a nested event
    // loop gets the rest, in order, from the deliveries that run in it.
    Report report = TakePending();
    switch (report.kind) {
        case Report::Kind::Log:
            emit LogLine(report.level, report.text);
            break;
        case Report::Kind::Board: {
            std::vector<FoundBoard> batch;
            batch.push_back(std::move(report.device));
            while (batch.size() < m_batchLines && !m_pending.empty() &&
                   m_pending.front()[m_pendingAt].kind == Report::Kind::Board) {
                batch.push_back(TakePending().device);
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

std::size_t ScanWorker::FewestLines() const {
    // The owner's work per batch whatever its size (the list's layout, its selection) would
    // otherwise shrink the batches down to a line each once it alone fills the budget.
    return std::max<std::size_t>(1, m_pacing.batchLines / 8);
}

void ScanWorker::FitBatchToBudget(std::size_t lines, TimePoint::duration took) {
    if (took <= TimePoint::duration::zero()) {
        m_batchLines = m_pacing.batchLines;
        return;
    }
    const std::size_t fewest = FewestLines();
    const double fit = double(lines) * std::chrono::duration<double>(m_pacing.budget).count() /
                       std::chrono::duration<double>(took).count();
    m_batchLines = fit >= double(m_pacing.batchLines) ? m_pacing.batchLines
                                                      : std::max(fewest, std::size_t(fit));
}

}  // namespace quorvane
