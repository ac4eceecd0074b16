// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <vector>

#include "core/serial/ConnectionMachine.h"

namespace quorvane {
namespace {

using Action = ConnectionMachine::Action;
using State = ConnectionMachine::State;
using std::chrono::milliseconds;

// Drives the connection logic by hand with made-up times, so nothing sleeps and no socket is
// opened. Next(now) tells what to do, and the test plays the outside world by reporting the
// outcome through OnConnected, OnConnectFailed, OnLost or OnRediscovered. Due() tells when the
// next attempt may be made and is empty while there is none to wait for. Each test starts with a
// fresh machine aimed at BOARD; MOVED is the address a scan comes back with.
const Ipv4Endpoint BOARD{0xC0000232, 4001};  // 192.0.2.50:4001
const Ipv4Endpoint MOVED{0xC0000264, 4001};  // 192.0.2.100:4001

class ConnectionMachineTest : public ::testing::Test {
protected:
    // The clock's epoch; the tests work with differences from it, so its value does not matter.
    TimePoint start{};
    ConnectionMachine machine{BOARD, ConnectionPolicy{}, start};

    // Fails connects in a row, each as soon as it is due; returns the pauses between them.
    std::vector<milliseconds> FailConnects(int count, TimePoint& now) {
        std::vector<milliseconds> pauses;
        for (int i = 0; i < count; ++i) {
            // value() throws when nothing is due, so a machine that is connecting, up or paused
            // fails the test here.
            const TimePoint due = machine.Due().value();
            pauses.push_back(std::chrono::duration_cast<milliseconds>(due - now));
            // Passed by reference, so the caller's time ends up at the last failure.
            now = due;
            Action action = machine.Next(now);
            // After three failures Next asks for a scan first, and a second call at the same time
            // gives the connect. This step hides that from callers, so a test about the scan must
            // call Next itself.
            if (action == Action::Rediscover) action = machine.Next(now);
            EXPECT_EQ(action, Action::Connect);
            machine.OnConnectFailed(now);
        }
        return pauses;
    }
};

TEST_F(ConnectionMachineTest, ConnectsAtOnceThenWaitsWhileConnectingAndUp) {
    EXPECT_EQ(machine.Next(start), Action::Connect);
    EXPECT_EQ(machine.CurrentState(), State::Connecting);
    EXPECT_EQ(machine.Next(start + milliseconds(5000)), Action::None);
    EXPECT_FALSE(machine.Due());
    machine.OnConnected();
    EXPECT_EQ(machine.CurrentState(), State::Up);
    EXPECT_EQ(machine.Next(start + milliseconds(9000)), Action::None);
}

TEST_F(ConnectionMachineTest, FailedConnectsBackOffFrom100MsDoublingUpTo2s) {
    TimePoint now = start;
    const auto pauses = FailConnects(8, now);
    // The first connect is due at once, hence 0. The pause after 1600 ms would double to 3200 ms
    // but is held at 2000 ms.
    const std::vector<milliseconds> expected{
        milliseconds(0),   milliseconds(100),  milliseconds(200),  milliseconds(400),
        milliseconds(800), milliseconds(1600), milliseconds(2000), milliseconds(2000)};
    EXPECT_EQ(pauses, expected);
    // Not a moment early.
    const TimePoint due = machine.Due().value();
    EXPECT_EQ(machine.Next(due - milliseconds(1)), Action::None);
}

TEST_F(ConnectionMachineTest, LostConnectionRetriesAfterTheShortestPauseAndResetsTheBackoff) {
    TimePoint now = start;
    FailConnects(6, now);
    // No Rediscover comes first here, since the scan was already started inside FailConnects at
    // the fourth connect.
    ASSERT_EQ(machine.Next(machine.Due().value()), Action::Connect);
    machine.OnConnected();
    now += milliseconds(60000);
    machine.OnLost(now);
    EXPECT_EQ(machine.CurrentState(), State::Away);
    // After six failures the pause had grown to 2000 ms; the successful connect brings it back to
    // 100 ms.
    EXPECT_EQ(machine.Due().value(), now + milliseconds(100));
    EXPECT_EQ(machine.FailuresInARow(), 0);
}

TEST_F(ConnectionMachineTest, ThreeFailuresInARowStartOneScanThatRunsBesideTheConnects) {
    TimePoint now = start;
    FailConnects(3, now);
    now = machine.Due().value();
    EXPECT_EQ(machine.Next(now), Action::Rediscover);
    EXPECT_TRUE(machine.Rediscovering());
    // The connects go on while the scan runs, and no second scan starts.
    EXPECT_EQ(machine.Next(now), Action::Connect);
    machine.OnConnectFailed(now);
    // With the one above these make six failures during the scan, twice what starts one, and still
    // each step is a connect.
    for (int i = 0; i < 5; ++i) {
        now = machine.Due().value();
        EXPECT_EQ(machine.Next(now), Action::Connect);
        machine.OnConnectFailed(now);
    }
    // The scan did not find the board: the next comes after three more failures.
    EXPECT_FALSE(machine.OnRediscovered(std::nullopt, now));
    EXPECT_EQ(machine.Endpoint(), BOARD);
    // The count begins again with the scan's answer. Two failures here and one below make three;
    // the third connect is done by hand because FailConnects would swallow a Rediscover that came
    // too early.
    FailConnects(2, now);
    now = machine.Due().value();
    EXPECT_EQ(machine.Next(now), Action::Connect);
    machine.OnConnectFailed(now);
    EXPECT_EQ(machine.Next(machine.Due().value()), Action::Rediscover);
}

TEST_F(ConnectionMachineTest, BoardFoundElsewhereIsConnectedAtOnceWithTheBackoffReset) {
    TimePoint now = start;
    // Seven failures include the start of a scan, which the next line answers while the machine
    // waits between connects.
    FailConnects(7, now);
    EXPECT_TRUE(machine.OnRediscovered(MOVED, now));
    EXPECT_EQ(machine.Endpoint(), MOVED);
    EXPECT_EQ(machine.Next(now), Action::Connect);
    machine.OnConnectFailed(now);
    // Without the reset this pause would be 2000 ms.
    EXPECT_EQ(machine.Due().value(), now + milliseconds(100));
}

TEST_F(ConnectionMachineTest, MoveFoundDuringAConnectWaitsForItsResult) {
    TimePoint now = start;
    FailConnects(3, now);
    now = machine.Due().value();
    ASSERT_EQ(machine.Next(now), Action::Rediscover);
    ASSERT_EQ(machine.Next(now), Action::Connect);
    // The scan answers while the connect to the old address is under way.
    EXPECT_FALSE(machine.OnRediscovered(MOVED, now));
    EXPECT_EQ(machine.Endpoint(), BOARD);
    machine.OnConnectFailed(now);
    // The held move is applied when the connect fails and is handed out once, so the second call
    // finds nothing.
    EXPECT_EQ(machine.TakeMove(), MOVED);
    EXPECT_EQ(machine.TakeMove(), std::nullopt);
    EXPECT_EQ(machine.Endpoint(), MOVED);
    // Due at the very time of the failure, since the pause belonged to the old address.
    EXPECT_EQ(machine.Next(now), Action::Connect);
}

TEST_F(ConnectionMachineTest, MoveFoundDuringAConnectThatSucceedsIsForgotten) {
    TimePoint now = start;
    FailConnects(3, now);
    now = machine.Due().value();
    ASSERT_EQ(machine.Next(now), Action::Rediscover);
    ASSERT_EQ(machine.Next(now), Action::Connect);
    machine.OnRediscovered(MOVED, now);
    // Success proves the old address right, so the held move is dropped and must not come back
    // after the loss below.
    machine.OnConnected();
    EXPECT_EQ(machine.Endpoint(), BOARD);
    machine.OnLost(now);
    EXPECT_EQ(machine.Endpoint(), BOARD);
    EXPECT_EQ(machine.TakeMove(), std::nullopt);
    // A scan answering once connected changes nothing either.
    ASSERT_EQ(machine.Next(machine.Due().value()), Action::Connect);
    machine.OnConnected();
    EXPECT_FALSE(machine.OnRediscovered(MOVED, now));
    EXPECT_EQ(machine.Endpoint(), BOARD);
}

TEST_F(ConnectionMachineTest, PausedItNeitherConnectsNorScansAndResumesAtOnce) {
    TimePoint now = start;
    FailConnects(5, now);
    // The scan begun at the fourth connect is still unanswered at this point.
    machine.Pause();
    EXPECT_EQ(machine.CurrentState(), State::Idle);
    EXPECT_FALSE(machine.Due());
    EXPECT_EQ(machine.Next(now + milliseconds(60000)), Action::None);
    // A late answer of a connect or a scan started before the pause changes nothing but where
    // the board is.
    machine.OnConnectFailed(now);
    machine.OnLost(now);
    EXPECT_EQ(machine.CurrentState(), State::Idle);
    // With no connect under way the new address is taken at once, even while paused.
    EXPECT_TRUE(machine.OnRediscovered(MOVED, now));
    now += milliseconds(60000);
    machine.Resume(now);
    EXPECT_EQ(machine.Next(now), Action::Connect);
    EXPECT_EQ(machine.Endpoint(), MOVED);
    machine.OnConnectFailed(now);
    // Resuming also forgets the five failures from before the pause.
    EXPECT_EQ(machine.Due().value(), now + milliseconds(100));
}

}  // namespace
}  // namespace quorvane
