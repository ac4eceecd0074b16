// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "core/serial/PosixPty.h"

namespace quorvane {
namespace {

// The next packet the master reads; its first byte is the packet-mode status.
std::string ReadPacket(const PosixPty& pty) {
    // Waits up to five seconds for a packet. A timeout, a failed read and an end of file all give
    // an empty string, so callers check the size before they index the status byte.
    pollfd fd{pty.MasterFd(), POLLIN, 0};
    if (::poll(&fd, 1, 5000) != 1) return {};
    char buffer[256];
    const ssize_t got = ::read(pty.MasterFd(), buffer, sizeof buffer);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

class PosixPtyTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        auto opened = PosixPty::Open(19200, error);
        ASSERT_TRUE(opened) << error;
        pty.emplace(std::move(*opened));
    }
    std::optional<PosixPty> pty;
};

// With nothing set by an application yet, the slave still has the 19200 passed to Open in SetUp.
TEST_F(PosixPtyTest, StartsRawAtTheBoardsRateWithBytesFramedAsData) {
    const auto settings = pty->Settings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->baud, 19200u);
    EXPECT_TRUE(settings->extproc);
    // O_NOCTTY keeps the slave from becoming the test process's controlling terminal.
    const int app = ::open(pty->SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(app, 0);
    // Raw: a newline and a Ctrl-C go through unchanged.
    ASSERT_EQ(::write(app, "a\n\x03", 3), 3);
    // The leading zero is the status byte of a data packet. The explicit length of 4 is needed
    // because a plain C string would end at that zero.
    EXPECT_EQ(ReadPacket(*pty), std::string("\0a\n\x03", 4));
    ::close(app);
}

TEST_F(PosixPtyTest, ApplicationSettingsFromZeroAreNoticedAndReArmingIsNoticedOnce) {
    const int app = ::open(pty->SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(app, 0);
    termios settings;
    // Zeroing c_lflag also clears EXTPROC, which is why extproc reads false further down.
    std::memset(&settings, 0, sizeof settings);  // as libmodbus does
    settings.c_cflag = CS8 | CREAD | CLOCAL;
    ::cfsetspeed(&settings, B9600);
    ASSERT_EQ(::tcsetattr(app, TCSANOW, &settings), 0);
    const std::string notice = ReadPacket(*pty);
    // A status change arrives as a packet of its own, one byte long with no data after it.
    ASSERT_EQ(notice.size(), 1u);
    EXPECT_TRUE(notice[0] & TIOCPKT_IOCTL);
    auto seen = pty->Settings();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->baud, 9600u);
    EXPECT_FALSE(seen->extproc);

    // Rearm turns EXTPROC back on and leaves the application's 9600 alone. That change raises one
    // notice itself, which has to be read here before the final poll can find the master quiet.
    ASSERT_TRUE(pty->Rearm());
    const std::string again = ReadPacket(*pty);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(again[0] & TIOCPKT_IOCTL);
    seen = pty->Settings();
    EXPECT_TRUE(seen->extproc);
    EXPECT_EQ(seen->baud, 9600u);
    // Nothing further: the re-arm does not call for another.
    pollfd fd{pty->MasterFd(), POLLIN, 0};
    EXPECT_EQ(::poll(&fd, 1, 0), 0);
    ::close(app);
}

TEST_F(PosixPtyTest, ApplicationClosingTheTtyLeavesNoHangUpOnTheMaster) {
    // The second round shows that the slave can be opened again after a close. The loop variable
    // hides the name open, so the call inside needs its leading ::.
    for (int open = 0; open < 2; ++open) {
        const int app = ::open(pty->SlavePath().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(app, 0);
        ::close(app);
    }
    pollfd fd{pty->MasterFd(), POLLIN, 0};
    EXPECT_EQ(::poll(&fd, 1, 0), 0);
    char byte;
    // EAGAIN means an open, non-blocking master with nothing to read; on Linux a hung-up one would
    // give EIO instead.
    EXPECT_EQ(::read(pty->MasterFd(), &byte, 1), -1);
    EXPECT_EQ(errno, EAGAIN);
}

TEST_F(PosixPtyTest, PermissionsAreSetOnTheSlave) {
    ASSERT_FALSE(pty->SetPermissions(0640, static_cast<gid_t>(-1)));
    struct stat info {};
    ASSERT_EQ(::stat(pty->SlavePath().c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace quorvane
