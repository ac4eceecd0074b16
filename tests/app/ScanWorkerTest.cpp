// SPDX-License-Identifier: MIT
#include <arpa/inet.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "app/ScanWorker.h"
#include "core/network/PosixUdpTransport.h"
#include "support/Board.h"
#include "support/FakeScanTools.h"

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// Counts the queued calls that reach the worker: each is one wake of the owner's thread.
class WakeCounter : public QObject {
public:
    int wakes = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MetaCall) ++wakes;
        return false;
    }
};

constexpr int BOARDS = 10000;
constexpr std::size_t BATCH = 1000;
constexpr int PACED_LINES = 3000;

BoardRecord BoardNumber(int i) {
    MacAddress mac = BOARD_MAC;
    mac[4] = static_cast<std::uint8_t>(i >> 8);
    mac[5] = static_cast<std::uint8_t>(i);
    return Board{.mac = mac, .deviceName = "Bay " + std::to_string(i)}.Wire();
}

// count boards answering 100 to the millisecond; allReceived is set at the read after the last,
// when everything but Finished is in the worker's mailbox.
void ScriptBoards(FakeScanTools& tools, int count, std::atomic<bool>& allReceived) {
    tools.script = [count, &allReceived](FakeTransport& t) {
        for (int i = 0; i < count; ++i) t.AddReply(Duration{1 + i / 100}, BoardNumber(i));
        t.onReceive = [&t, count, &allReceived](int) {
            std::size_t taken = 0;
            for (std::size_t n : t.batches) taken += n;
            if (taken == static_cast<std::size_t>(count)) allReceived = true;
        };
    };
}

// The nice value of this process's thread of that name, while it runs.
std::optional<int> NiceOfThread(const char* name) {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + "/comm"));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name) continue;
        QFile stat(tasks.filePath(tid + "/stat"));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        // After "pid (comm) ", the state is field 3 and the nice value field 19.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 16) return fields[16].toInt();
    }
    return std::nullopt;
}

}  // namespace

class TestScanWorker : public QObject {
    Q_OBJECT

private slots:
    void deliveriesAreBoundedBatchesWithInputBetween();
    void batchesFollowTheOwnersPace_data();
    void batchesFollowTheOwnersPace();
    void workerYieldsToTheWindowAndTheReceivingThread();
};

// Each reply crossed threads on its own, and the whole mailbox was emptied in one event, so no
// input was handled until the listing ended.
void TestScanWorker::deliveriesAreBoundedBatchesWithInputBetween() {
    FakeScanTools tools;
    std::atomic<bool> allReceived{false};
    ScriptBoards(tools, BOARDS, allReceived);
    FakeClock uiClock;
    ScanOptions options;
    options.window = Duration{500};
    ScanWorker worker(tools.Factory(), options, DeliveryPacing{&uiClock, Duration{10}, BATCH});
    WakeCounter counter;
    worker.installEventFilter(&counter);

    struct Delivery {
        int wake;
        std::size_t lines;
    };
    std::vector<Delivery> batches;
    std::vector<int> order;
    int inputAt = -1;  // the batch before which the test's own event ran
    connect(&worker, &ScanWorker::BoardsFound, this, [&](const std::vector<FoundBoard>& found) {
        batches.push_back({counter.wakes, found.size()});
        for (const FoundBoard& d : found) order.push_back(d.record.mac[4] << 8 | d.record.mac[5]);
        // Each batch costs the owner 4 ms: the budget allows three per delivery.
        uiClock.Advance(Duration{4});
        if (batches.size() == 1) {
            QTimer::singleShot(0, this, [&] { inputAt = static_cast<int>(batches.size()); });
        }
    });
    bool finished = false;
    connect(&worker, &ScanWorker::Finished, this, [&] { finished = true; });

    QVERIFY(worker.Start());
    // The owner's thread is busy meanwhile: the whole scan piles up behind one wake.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!allReceived && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    QVERIFY(allReceived);
    QTRY_VERIFY_WITH_TIMEOUT(finished, 60000);

    std::vector<int> expected(BOARDS);
    for (int i = 0; i < BOARDS; ++i) expected[static_cast<std::size_t>(i)] = i;
    QCOMPARE(order, expected);
    // The first batch is the smallest, an eighth; each after it fills the budget at the pace of
    // the one before (4 ms whatever its size), up to the largest.
    std::vector<std::size_t> sizes = {125, 312, 780};
    sizes.insert(sizes.end(), 8, BATCH);
    sizes.push_back(BOARDS - 125 - 312 - 780 - 8 * BATCH);
    std::vector<std::size_t> delivered;
    for (const Delivery& d : batches) delivered.push_back(d.lines);
    QCOMPARE(delivered, sizes);
    // Two batches per delivery: a third would end past the 10 ms budget. Each delivery is a
    // wake of its own.
    for (std::size_t i = 0; i < batches.size(); ++i) {
        QCOMPARE(batches[i].wake, static_cast<int>(i / 2) + 1);
    }
    QCOMPARE(inputAt, 2);  // after the first delivery, before the second
}

void TestScanWorker::batchesFollowTheOwnersPace_data() {
    QTest::addColumn<int>("linesPerMs");  // the owner's pace while slow; 0: a cost per batch only
    QTest::addColumn<int>("msPerBatch");
    QTest::addColumn<int>("slowUntil");  // the line from which batches cost nothing
    QTest::addColumn<QList<int>>("sizes");
    // 20 lines a millisecond (whole milliseconds: the first 125 take 6): the 10-ms budget holds
    // 208, one batch a delivery, until a batch costs nothing and the full size comes back.
    QList<int> perLine{125};
    for (int i = 0; i < 8; ++i) perLine << 208;
    perLine << 1000 << PACED_LINES - 125 - 8 * 208 - 1000;
    QTest::newRow("a cost per line") << 20 << 0 << 1400 << perLine;
    // The list's own work per batch: halving the batch halves nothing, and the first batch, an
    // eighth, is already the least.
    QList<int> fewest;
    for (int i = 0; i < PACED_LINES / 125; ++i) fewest << 125;
    QTest::newRow("a cost per batch") << 0 << 20 << PACED_LINES << fewest;
}

// Batches had a fixed size: an owner that took long per line overran its budget by a whole
// batch, and input waited that long.
void TestScanWorker::batchesFollowTheOwnersPace() {
    QFETCH(int, linesPerMs);
    QFETCH(int, msPerBatch);
    QFETCH(int, slowUntil);
    QFETCH(QList<int>, sizes);
    FakeScanTools tools;
    std::atomic<bool> allReceived{false};
    ScriptBoards(tools, PACED_LINES, allReceived);
    FakeClock uiClock;
    ScanOptions options;
    options.window = Duration{500};
    ScanWorker worker(tools.Factory(), options, DeliveryPacing{&uiClock, Duration{10}, BATCH});
    QList<int> delivered;
    std::vector<int> order;
    connect(&worker, &ScanWorker::BoardsFound, this, [&](const std::vector<FoundBoard>& found) {
        const int lines = static_cast<int>(found.size());
        delivered << lines;
        if (static_cast<int>(order.size()) < slowUntil) {
            uiClock.Advance(Duration{msPerBatch + (linesPerMs ? lines / linesPerMs : 0)});
        }
        for (const FoundBoard& d : found) order.push_back(d.record.mac[4] << 8 | d.record.mac[5]);
    });
    bool finished = false;
    connect(&worker, &ScanWorker::Finished, this, [&] { finished = true; });

    QVERIFY(worker.Start());
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!allReceived && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    QVERIFY(allReceived);
    QTRY_VERIFY_WITH_TIMEOUT(finished, 60000);

    std::vector<int> expected(PACED_LINES);
    for (int i = 0; i < PACED_LINES; ++i) expected[static_cast<std::size_t>(i)] = i;
    QCOMPARE(order, expected);
    QCOMPARE(delivered, sizes);
}

// Once the scan's receiving thread runs, the worker lowers its own priority and no other's: Linux
// gives each thread a nice value of its own. Over loopback only, to a socket of the test's own.
void TestScanWorker::workerYieldsToTheWindowAndTheReceivingThread() {
    const int peer = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    QVERIFY(peer >= 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QCOMPARE(::bind(peer, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    QCOMPARE(::getsockname(peer, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ScanOptions options;
    options.targets = {ScanTarget{{0x7F000001, ntohs(address.sin_port)}, 0, ""}};
    options.window = Duration{60000};
    ScanWorker worker(
        [] {
            return ScanTools{std::make_unique<SteadyClock>(),
                             std::make_unique<PosixUdpTransport>()};
        },
        options);
    const int base = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    QVERIFY(worker.Start());
    const int lowered = std::min(base + ScanWorker::WORKER_NICENESS, 19);
    QTRY_COMPARE_WITH_TIMEOUT(NiceOfThread(ScanWorker::WORKER_THREAD_NAME),
                              std::optional<int>(lowered), 10000);
    QCOMPARE(NiceOfThread(ReceiveThread::THREAD_NAME), std::optional<int>(base));
    worker.Stop();
    ::close(peer);
}

QTEST_MAIN(TestScanWorker)
#include "ScanWorkerTest.moc"
