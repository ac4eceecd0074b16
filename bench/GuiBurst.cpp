// SPDX-License-Identifier: MIT
// quorvane-gui-burst: the program's main window against one burst of replies. It clicks Scan,
// lets the window list the boards as it does for the user, and prints one JSON line: the boards
// listed and lost, the longest gap between the ticks of a 5-ms timer on the window's thread from
// the click to the last line shown and the events handled within it, when that line was shown
// (CLOCK_REALTIME, for comparing with quorvane-reply-clock's stamps of the replies), and the
// peak memory. Once every board is shown it clicks Exit; with boards missing it waits for the
// scan's window to end.
// Broadcasts: run it only inside the network lab (bench/run-bench does; it refuses otherwise).
#include <sys/resource.h>
#include <time.h>

#include <CLI/CLI.hpp>
#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessUsage.h"
#include "app/Application.h"
#include "app/LogListBox.h"
#include "app/MainWindow.h"
#include "app/UserNotice.h"
#include "dialogs/DialogNotice.h"
#include "lab/LabCheck.h"

using namespace quorvane;
using bench::ProcessUsage;

namespace {

long long RealtimeNow() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Boxes would wait for a user who is not there; the benchmark only notes them.
class NotedNotice final : public UserNotice, public DialogNotice {
public:
    void Warn(QWidget*, const QString& text) override { texts.push_back(text.toStdString()); }
    void Tell(QWidget*, const QString& text) override { texts.push_back(text.toStdString()); }
    void TellWithoutCaption(QWidget*, const QString& text) override {
        texts.push_back(text.toStdString());
    }
    void Show(QWidget*, Icon, const QString&, const QString& text) override {
        texts.push_back(text.toStdString());
    }
    std::vector<std::string> texts;
};

// When device lines go into the window's list and when its viewport paints them.
class Observer : public QObject {
public:
    Observer(LogListBox& list, QElapsedTimer& clock) : m_list(list), m_clock(clock) {
        // Device lines only: a log line after the burst (the scan's end) is not the burst's.
        connect(&m_list.Lines(), &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int, int last) {
                    if (m_list.BoardTagAt(last)) lastRowAt = m_clock.nsecsElapsed();
                });
        m_list.viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && lastRowAt > 0 && shownAt < lastRowAt) {
            // The paint of the rows inserted last: the one that shows the last line.
            shownAt = m_clock.nsecsElapsed();
            shownAtRealtime = RealtimeNow();
        }
        return QObject::eventFilter(watched, event);
    }

    long long lastRowAt = 0;  // ns on the bench's clock; 0 before the first row
    long long shownAt = 0;    // the first paint after lastRowAt
    long long shownAtRealtime = 0;

private:
    LogListBox& m_list;
    QElapsedTimer& m_clock;
};

long long ThreadCpuNs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Times the events the window's thread handles: those of a millisecond or more, kept with when
// they began, name what fills the loop's longest stall.
class TimedApplication : public QApplication {
public:
    TimedApplication(int& argc, char** argv, const QElapsedTimer& clock)
        : QApplication(argc, argv), m_clock(clock) {
        timeline.reserve(MAX_EVENTS);
    }

    bool notify(QObject* receiver, QEvent* event) override {
        if (++m_depth > 1 || timeline.size() >= MAX_EVENTS) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        // Before the event: it may delete its receiver.
        const char* name = receiver->metaObject()->className();
        const int type = event->type();
        const long long start = m_clock.nsecsElapsed();
        const long long cpuBefore = ThreadCpuNs();
        const bool handled = QApplication::notify(receiver, event);
        const long long took = m_clock.nsecsElapsed() - start;
        const long long cpu = ThreadCpuNs() - cpuBefore;
        --m_depth;
        if (took >= 1'000'000LL) timeline.push_back({start, took, cpu, type, name});
        return handled;
    }

    struct Handled {
        long long start;  // ns on the benchmark's clock
        long long ns;
        long long cpuNs;  // of the window's thread: the rest of ns it waited for a core
        int type;
        const char* receiver;  // the class's name, static
    };
    static constexpr std::size_t MAX_EVENTS = 100000;
    std::vector<Handled> timeline;

private:
    const QElapsedTimer& m_clock;
    int m_depth = 0;
};

int BoardLines(const LogListBox& list) {
    int lines = 0;
    for (int row = 0; row < list.Count(); ++row) {
        if (list.BoardTagAt(row)) ++lines;
    }
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"The main window against one burst of replies (inside the network lab only)",
                 "quorvane-gui-burst"};
    int expected = 0;
    std::string target = "192.0.2.255";
    int simulators = 1;
    int probeMs = 5;
    int limitMs = 30000;
    app.add_option("--expect", expected, "Boards the simulators emulate in all")
        ->required()
        ->check(CLI::Range(1, 1 << 20));
    app.add_option("--target", target, "Where the window's request goes (--broadcast)")
        ->capture_default_str();
    app.add_option("--simulators", simulators, "How many simulators answer (for the table)")
        ->capture_default_str();
    app.add_option("--probe-ms", probeMs,
                   "Interval of the timer that finds the event loop's stalls")
        ->check(CLI::Range(1, 100))
        ->capture_default_str();
    std::size_t batchLines = DeliveryPacing{}.batchLines;
    app.add_option("--batch-lines", batchLines, "Most lines the window takes in one batch")
        ->check(CLI::Range(std::size_t{1}, std::size_t{1} << 20))
        ->capture_default_str();
    int budgetMs = static_cast<int>(DeliveryPacing{}.budget.count());
    app.add_option("--budget-ms", budgetMs, "The window's time per delivery of lines")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    app.add_option("--limit-ms", limitMs, "Longest the benchmark waits after the click")
        ->check(CLI::Range(1000, 120000))
        ->capture_default_str();
    CLI11_PARSE(app, argc, argv);
    if (!lab::InsidePrivateLab()) {
        std::fprintf(stderr, "quorvane-gui-burst: run it through tests/lab/lab-run\n");
        return 2;
    }
    AppOptions options;
    const std::optional<Ipv4Address> address = ParseIpv4(target);
    if (!address) {
        std::fprintf(stderr, "quorvane-gui-burst: --target %s: not an IPv4 address\n",
                     target.c_str());
        return 2;
    }
    options.broadcast = *address;

    // Qt sees only the program's name: the benchmark's options are not Qt's.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QElapsedTimer clock;
    clock.start();
    TimedApplication application(qtArgc, qtArgv, clock);
    Application::SetIdentity();
    NotedNotice notice;
    DiscoveryServices services = Application::RealServices(options, notice, notice);
    services.endProgram = [](int) {};
    // Settings of its own: no choice of the user's is read, and none is kept for them.
    QTemporaryDir settings;
    services.settingsFile = settings.filePath(QStringLiteral("settings.ini"));
    services.delivery.batchLines = batchLines;
    services.delivery.budget = Duration{budgetMs};
    MainWindow window(std::move(services));
    if (!window.InitDialog()) {
        std::fprintf(stderr, "quorvane-gui-burst: the window cannot scan here\n");
        return 1;
    }
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "quorvane-gui-burst: the window was not shown\n");
        return 1;
    }
    auto* list = window.findChild<LogListBox*>("ctlLog");
    auto* scan = window.findChild<QPushButton*>("btnScan");
    auto* exitButton = window.findChild<QPushButton*>("btnExit");

    Observer observer(*list, clock);
    std::vector<long long> ticks;
    ticks.reserve(static_cast<std::size_t>(limitMs / probeMs + 1000));
    // A loop of its own: QApplication::quit would close the window first.
    QEventLoop loop;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(probeMs);

    long long clickedAt = 0;
    long long finishedAt = 0;
    long long endAt = 0;
    const long dropsBefore = ProcessUsage::UdpCounter("RcvbufErrors");
    const long peakBefore = ProcessUsage::PeakKiB();
    double cpuBefore = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const long long now = clock.nsecsElapsed();
        ticks.push_back(now);
        if (clickedAt == 0 || endAt != 0) return;
        const bool allShown = observer.shownAt > observer.lastRowAt && list->Count() >= expected &&
                              BoardLines(*list) >= expected;
        if (!window.IsScanning() && finishedAt == 0) finishedAt = now;
        // After the scan's end, a moment more for the last paint.
        const bool settled = finishedAt != 0 && now - finishedAt > 200'000'000LL;
        if (allShown || settled || now - clickedAt > limitMs * 1'000'000LL) {
            endAt = now;
            loop.quit();
        }
    });
    // The click comes from the event loop, between two ticks, so that its own work counts.
    QTimer::singleShot(50, &window, [&] {
        cpuBefore = ProcessUsage::CpuSeconds();
        clickedAt = clock.nsecsElapsed();
        QTest::mouseClick(scan, Qt::LeftButton);
    });
    probe.start();
    loop.exec();
    probe.stop();
    const double cpu = ProcessUsage::CpuSeconds() - cpuBefore;

    // The longest gap between ticks from the last tick before the click to the first after the
    // last line was shown (or after the end, when it never was).
    const long long until = observer.shownAt > 0 ? observer.shownAt : endAt;
    long long longest = 0;
    long long longestFrom = 0;
    int over50 = 0;
    const auto first = std::upper_bound(ticks.begin(), ticks.end(), clickedAt);
    for (auto t = first == ticks.begin() ? first : first - 1; t + 1 < ticks.end(); ++t) {
        const long long gap = *(t + 1) - *t;
        if (gap > longest) {
            longest = gap;
            longestFrom = *t;
        }
        if (gap > 50'000'000LL) ++over50;
        if (*(t + 1) >= until) break;
    }
    const int listed = BoardLines(*list);
    const bool stillScanning = window.IsScanning();
    QTest::mouseClick(exitButton, Qt::LeftButton);
    const long dropped = ProcessUsage::UdpCounter("RcvbufErrors") - dropsBefore;

    nlohmann::ordered_json j;
    j["boards"] = expected;
    j["simulators"] = simulators;
    j["boards_listed"] = listed;
    j["boards_lost"] = expected - std::min(expected, listed);
    j["dropped_buffer_full"] = dropped;
    j["longest_stall_ms"] = double(longest) / 1e6;
    j["stalls_over_50_ms"] = over50;
    j["probe_ms"] = probeMs;
    j["click_to_last_line_ms"] =
        observer.shownAt ? double(observer.shownAt - clickedAt) / 1e6 : -1.0;
    j["last_row_to_shown_ms"] =
        observer.shownAt ? double(observer.shownAt - observer.lastRowAt) / 1e6 : -1.0;
    j["last_line_shown_at_ns"] = observer.shownAtRealtime;
    j["cpu_s"] = cpu;
    j["peak_rss_kib"] = ProcessUsage::PeakKiB();
    j["peak_rss_before_click_kib"] = peakBefore;
    j["scan_ended"] = !stillScanning;
    j["boxes"] = notice.texts;
    nlohmann::ordered_json inStall = nlohmann::json::array();
    for (const TimedApplication::Handled& event : application.timeline) {
        if (event.start + event.ns <= longestFrom || event.start >= longestFrom + longest) continue;
        inStall.push_back({{"at_ms", double(event.start - longestFrom) / 1e6},
                           {"ms", double(event.ns) / 1e6},
                           {"cpu_ms", double(event.cpuNs) / 1e6},
                           {"type", event.type},
                           {"receiver", event.receiver}});
    }
    j["longest_stall_events"] = inStall;
    // The log's own lines, such as the system's count of dropped replies.
    std::vector<std::string> logLines;
    for (int row = 0; row < list->Count(); ++row) {
        if (!list->BoardTagAt(row)) logLines.push_back(list->LineText(row).toStdString());
    }
    j["log_lines"] = logLines;
    j["click_to_scan_end_ms"] = finishedAt ? double(finishedAt - clickedAt) / 1e6 : -1.0;
    std::printf("%s\n", j.dump().c_str());
    return 0;
}
