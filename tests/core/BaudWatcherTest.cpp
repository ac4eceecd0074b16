// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <termios.h>

#include "core/serial/BaudWatcher.h"

namespace quorvane {
namespace {

// The notices a pty's master hears, played against a model of the kernel: a notice follows
// every settings change made while EXTPROC was set before or after it, the bridge's own re-arm
// included.
struct PtyModel {
    TtySettings settings{115200, true};
    int notices = 0;
    void Set(TtySettings next) {
        if (settings.extproc || next.extproc) ++notices;
        settings = next;
    }
};

TEST(BaudWatcherTest, ApplicationThatClearsExtprocIsReArmedOnceAndReportedOnce) {
    PtyModel pty;
    BaudWatcher watcher(pty.settings);
    std::vector<std::uint32_t> reported;
    int rearms = 0;
    // libmodbus builds its settings from zero: 9600 baud, EXTPROC cleared, twice over.
    for (int open = 0; open < 2; ++open) {
        pty.Set({9600, false});
        // Serve every notice as the bridge does; a loop would never end here.
        int served = 0;
        while (pty.notices > 0 && served < 10) {
            --pty.notices;
            ++served;
            const auto verdict = watcher.OnNotice(pty.settings);
            if (verdict.baud) reported.push_back(*verdict.baud);
            if (verdict.rearm) {
                ++rearms;
                pty.Set({pty.settings.baud, true});
            }
        }
        EXPECT_EQ(pty.notices, 0) << "notices still coming after " << served;
        EXPECT_TRUE(pty.settings.extproc);
    }
    EXPECT_EQ(reported, std::vector<std::uint32_t>{9600});
    EXPECT_EQ(rearms, 2);
}

TEST(BaudWatcherTest, NoticesReportEachNewRateAndNothingForTheSameOne) {
    BaudWatcher watcher({115200, true});
    EXPECT_FALSE(watcher.OnNotice({115200, true}).baud);
    EXPECT_FALSE(watcher.OnNotice({115200, true}).rearm);
    EXPECT_EQ(watcher.OnNotice({19200, true}).baud, 19200u);
    EXPECT_FALSE(watcher.OnNotice({19200, true}).baud);
    EXPECT_EQ(watcher.OnNotice({115200, true}).baud, 115200u);
    // A rate without a number (B0, hang-up) is no rate to report.
    EXPECT_FALSE(watcher.OnNotice({0, true}).baud);
}

TEST(BaudWatcherTest, SpeedConstantsAndRatesMapBothWays) {
    for (const std::uint32_t rate : {1200u, 2400u, 4800u, 9600u, 19200u, 38400u, 57600u, 115200u}) {
        const auto speed = SpeedOfBaud(rate);
        ASSERT_TRUE(speed) << rate;
        EXPECT_EQ(BaudOfSpeed(*speed), rate);
    }
    EXPECT_EQ(BaudOfSpeed(B9600), 9600u);
    EXPECT_EQ(BaudOfSpeed(B0), 0u);
    EXPECT_FALSE(SpeedOfBaud(12345));
}

}  // namespace
}  // namespace quorvane
