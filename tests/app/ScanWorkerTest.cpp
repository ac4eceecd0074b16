// SPDX-License-Identifier: MIT
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/ScanWorker.h"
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

EnetPacket BoardNumber(int i) {
    MacAddress mac = BOARD_MAC;
    mac[4] = static_cast<std::uint8_t>(i >> 8);
    mac[5] = static_cast<std::uint8_t>(i);
    return Board{.mac = mac, .deviceName = "Bay " + std::to_string(i)}.Wire();
}

}  // namespace

class TestScanWorker : public QObject {
    Q_OBJECT

private slots:
    void deliveriesAreBoundedBatchesWithInputBetween();
    void batchesFollowTheOwnersPacePerLine();
};

// Each reply crossed threads on its own, and the whole mailbox was emptied in one event, so no
// input was handled until the listing ended.
void TestScanWorker::deliveriesAreBoundedBatchesWithInputBetween() {
    FakeScanTools tools;
    std::atomic<bool> allReceived{false};
    tools.script = [&](FakeTransport& t) {
        for (int i = 0; i < BOARDS; ++i) t.AddReply(Duration{1 + i / 100}, BoardNumber(i));
        // The read after the last reply: everything but Finished is in the mailbox by then.
        t.onReceive = [&t, &allReceived](int) {
            std::size_t taken = 0;
            for (std::size_t n : t.batches) taken += n;
            if (taken == std::size_t{BOARDS}) allReceived = true;
        };
    };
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
    connect(&worker, &ScanWorker::DevicesFound, this, [&](const std::vector<FoundDevice>& found) {
        batches.push_back({counter.wakes, found.size()});
        for (const FoundDevice& d : found) order.push_back(d.record.mac[4] << 8 | d.record.mac[5]);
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
    QCOMPARE(batches.size(), std::size_t{BOARDS / BATCH});
    for (const Delivery& d : batches) QCOMPARE(d.lines, BATCH);
    // Three batches per delivery (the 10 ms budget at 4 ms each), each delivery its own wake.
    for (std::size_t i = 0; i < batches.size(); ++i) {
        QCOMPARE(batches[i].wake, static_cast<int>(i / 3) + 1);
    }
    QCOMPARE(inputAt, 3);  // after the first delivery, before the second
}

// Batches had a fixed size: an owner that took long per line overran its budget by a whole
// batch, and input waited that long.
void TestScanWorker::batchesFollowTheOwnersPacePerLine() {
    static constexpr int LINES = 2000;
    static constexpr std::size_t SLOW_UNTIL = 1100;  // 1 ms a line up to this line, then none
    FakeScanTools tools;
    std::atomic<bool> allReceived{false};
    tools.script = [&](FakeTransport& t) {
        for (int i = 0; i < LINES; ++i) t.AddReply(Duration{1 + i / 100}, BoardNumber(i));
        t.onReceive = [&t, &allReceived](int) {
            std::size_t taken = 0;
            for (std::size_t n : t.batches) taken += n;
            if (taken == std::size_t{LINES}) allReceived = true;
        };
    };
    FakeClock uiClock;
    ScanOptions options;
    options.window = Duration{500};
    ScanWorker worker(tools.Factory(), options, DeliveryPacing{&uiClock, Duration{10}, BATCH});
    std::vector<std::size_t> sizes;
    std::vector<int> order;
    connect(&worker, &ScanWorker::DevicesFound, this, [&](const std::vector<FoundDevice>& found) {
        sizes.push_back(found.size());
        if (order.size() < SLOW_UNTIL) uiClock.Advance(Duration{1} * found.size());
        for (const FoundDevice& d : found) order.push_back(d.record.mac[4] << 8 | d.record.mac[5]);
    });
    bool finished = false;
    connect(&worker, &ScanWorker::Finished, this, [&] { finished = true; });

    QVERIFY(worker.Start());
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!allReceived && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    QVERIFY(allReceived);
    QTRY_VERIFY_WITH_TIMEOUT(finished, 60000);

    std::vector<int> expected(LINES);
    for (int i = 0; i < LINES; ++i) expected[static_cast<std::size_t>(i)] = i;
    QCOMPARE(order, expected);
    // The first batch is full; at 1 ms a line the 10-ms budget holds ten, until a batch costs
    // nothing and the rest comes as one.
    std::vector<std::size_t> paced{BATCH};
    paced.insert(paced.end(), 11, 10);
    paced.push_back(LINES - BATCH - 110);
    QCOMPARE(sizes, paced);
}

QTEST_MAIN(TestScanWorker)
#include "ScanWorkerTest.moc"
