// SPDX-License-Identifier: MIT
// The serial bridge with clients nobody here wrote: a libmodbus RTU master on the bridged tty, a
// libmodbus RTU slave on the simulated board's pty, picocom, and a megabyte of random bytes,
// through quorvane-cli tty and quorvane-sim's serial side, across cuts and a move.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <modbus/modbus.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "E2eSupport.h"
#include "ExporterSupport.h"

namespace quorvane::e2e {
namespace {

using namespace std::chrono_literals;

// Both addresses start with 02, which has the locally administered bit set, so they cannot collide
// with the address of real hardware.
constexpr const char* MAC = "02-5E-00-00-00-01";
constexpr const char* ECHO_MAC = "02-5E-00-00-00-02";

// Builds the JSON text of a boards file that holds one board. Only the MAC, the address and the
// baud code vary between tests; the rest is fixed, so the bridge is expected on port 4001 in each
// of them. Code 3 stands for 9600 baud.
std::string BoardsFile(const char* mac, const char* ip, int baudCode) {
    const nlohmann::json board = {{"mac", mac},
                                  {"device_type", 201},
                                  {"serial_number", "QV-SERIAL"},
                                  {"device_name", "PLC"},
                                  {"ip_address", ip},
                                  {"subnet_mask", "255.255.255.0"},
                                  {"gateway", "0.0.0.0"},
                                  {"dhcp", false},
                                  {"firmware_version", "1.00"},
                                  {"firmware_date", "2024-01-01"},
                                  {"dsw", {false, false, false, false}},
                                  {"tcp_port", 4001},
                                  {"baud_code", baudCode}};
    // The inner braces make "devices" an array of one element even for a single board. The port
    // check test relies on that when it takes element 0 and copies it.
    return nlohmann::json{{"devices", {board}}}.dump();
}

// A folder of the test's own, for the links.
struct TempFolder {
    TempFolder() {
        // mkdtemp writes the generated name over the X's, so this has to be a writable array and
        // not a pointer to a literal.
        char name[] = "/tmp/quorvane-serial-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string path;
};

class SerialE2e : public ::testing::Test {
protected:
    void SetUp() override {
        // Boards take addresses of their own: the upper half of the lab's network is local to
        // this namespace, so that a simulated board can listen on any address in it.
        ASSERT_EQ(std::system("ip route replace local 192.0.2.128/25 dev lo"), 0);
    }

    // The board's pty path, from the simulator's log line.
    static std::string PtyOf(Simulator& sim, const char* mac) {
        const std::string line = std::string("board ") + mac + " serves its serial line on ";
        // EXPECT and not ASSERT, because an ASSERT can only be used in a function returning void.
        // On a timeout the search below finds nothing and the empty result is what the callers
        // assert on.
        EXPECT_TRUE(sim.Process().WaitForStderr(line, START_LIMIT)) << sim.Log();
        // "... serves its serial line on ADDRESS:PORT, pty /dev/pts/N", the path to the line's end.
        const std::string log = sim.Log();
        const std::size_t at = log.find(line);
        if (at == std::string::npos) return {};
        const std::size_t end = log.find('\n', at);
        // Cuts out this board's line alone, so that the path of another board's line cannot be
        // picked up. When no newline follows yet, the rest of the log is taken.
        const std::string whole = log.substr(at, end == std::string::npos ? end : end - at);
        const std::size_t path = whole.find(", pty /dev/pts/");
        // Skips the six characters of ", pty ", so "..., pty /dev/pts/4" gives "/dev/pts/4".
        return path == std::string::npos ? std::string() : whole.substr(path + 6);
    }

    // Starts the bridge and waits until it reports its connection, so a test can open the link
    // straight away. The caller owns the process. A bridge that fails to connect is recorded as a
    // failure but still returned, so its stderr can be shown by later checks.
    std::unique_ptr<ChildProcess> StartTty(const char* mac, const std::string& link,
                                           std::vector<std::string> extra = {}) {
        // The lab's computer has both ends of its link: the scan goes out through one.
        std::vector<std::string> argv = {QUORVANE_CLI_PATH, "tty", mac,           "--link", link,
                                         "--timeout",       "1",   "--interface", "lan0"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        auto tty = std::make_unique<ChildProcess>(argv, ChildProcess::Options{});
        EXPECT_TRUE(tty->WaitForStderr("connected to", START_LIMIT)) << tty->Stderr();
        return tty;
    }

    // A member of the fixture, so it is destroyed after the locals of the test body: the bridges
    // are gone before the folder with their links is removed.
    TempFolder folder;
};

// A libmodbus RTU slave on a pty, serving holding registers until stopped.
class ModbusSlave {
public:
    explicit ModbusSlave(const std::string& path) {
        m_context = modbus_new_rtu(path.c_str(), 9600, 'N', 8, 1);
        // Sixteen holding registers, numbers 0 to 15, all starting at zero, and no coils or
        // inputs. The master's check that register 2 is still 0 depends on that start value.
        m_mapping = modbus_mapping_new(0, 0, 16, 0);
        modbus_set_slave(m_context, 1);
        // Both allocations are checked here before the connect. If anything fails no thread is
        // started, and the destructor still releases whatever was created.
        m_ok = m_context && m_mapping && modbus_connect(m_context) == 0;
        if (!m_ok) return;
        // Without a limit modbus_receive would wait for a request indefinitely and the
        // destructor's join would hang. With 200 ms the loop looks at m_stop about five times a
        // second on a quiet line.
        modbus_set_indication_timeout(m_context, 0, 200000);
        // The thread uses this object's context and mapping through the captured this, so the
        // object must stay where it is until the thread is joined. The atomic member already rules
        // out copying and moving.
        m_thread = std::thread([this] {
            std::uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
            while (!m_stop) {
                const int length = modbus_receive(m_context, query);
                // Zero means the request was for another slave and a negative length means a
                // timeout or a broken frame; neither gets a reply, and the loop simply listens
                // again. That lets the slave outlast a cut in the middle of a request.
                if (length > 0) modbus_reply(m_context, query, length, m_mapping);
            }
        });
    }
    ~ModbusSlave() {
        // The order matters: raise the flag, join the thread, and only then free the context and
        // the mapping, which the thread may be using up to its last pass.
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_context) {
            modbus_close(m_context);
            modbus_free(m_context);
        }
        if (m_mapping) modbus_mapping_free(m_mapping);
    }
    bool Ok() const { return m_ok; }

private:
    modbus_t* m_context = nullptr;
    modbus_mapping_t* m_mapping = nullptr;
    bool m_ok = false;
    // Written by the thread that destroys the object and read by the loop's thread, hence atomic.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A libmodbus RTU master on the bridged tty, its descriptor open for the whole test.
class ModbusMaster {
public:
    // Connecting opens the tty and sets it to this baud rate. That setting is what a bridge
    // started with --follow-baud reacts to.
    explicit ModbusMaster(const std::string& path, int baud = 9600) {
        m_context = modbus_new_rtu(path.c_str(), baud, 'N', 8, 1);
        modbus_set_slave(m_context, 1);
        m_ok = m_context && modbus_connect(m_context) == 0;
        // Half a second for each reply. An attempt whose write goes unanswered costs about that
        // much, so 20 attempts ride out roughly ten seconds and 60 attempts roughly thirty.
        if (m_ok) modbus_set_response_timeout(m_context, 0, 500000);
    }
    ~ModbusMaster() {
        if (m_context) {
            modbus_close(m_context);
            modbus_free(m_context);
        }
    }
    bool Ok() const { return m_ok; }

    // Writes value to register 3 and reads registers 0-7 back, trying again (a bounded number
    // of times) while the bridge reconnects; true when the read showed the value written.
    bool WriteAndReadBack(std::uint16_t value, int attempts) {
        for (int i = 0; i < attempts; ++i) {
            std::uint16_t registers[8] = {};
            if (modbus_write_register(m_context, 3, value) == 1 &&
                modbus_read_registers(m_context, 0, 8, registers) == 8) {
                // The first complete exchange decides. A wrong value is returned as false and not
                // tried again, so a retry cannot hide corrupted data. Register 2 must still be 0,
                // which shows that the write did not land one register too low.
                return registers[3] == value && registers[2] == 0;
            }
            // Drops what has arrived but was not read. RTU frames carry no transaction number, so
            // a late reply to a request that timed out could otherwise be taken for the answer to
            // the next one. Repeating the write is harmless, since it stores the same value.
            modbus_flush(m_context);
        }
        return false;
    }

private:
    modbus_t* m_context = nullptr;
    bool m_ok = false;
};

TEST_F(SerialE2e, ModbusThroughTheBridgeSurvivesACutAndAMoveWithTheMastersTtyKeptOpen) {
    const TempFile boards(BoardsFile(MAC, "192.0.2.130", 3));
    Simulator sim({"--boards", boards.Path(), "--serial", "pty"});
    const std::string pty = PtyOf(sim, MAC);
    ASSERT_FALSE(pty.empty()) << sim.Log();
    // The slave is attached to the board's pty before the bridge starts, so somebody is there to
    // answer the master's first request.
    ModbusSlave slave(pty);
    ASSERT_TRUE(slave.Ok());
    const std::string link = folder.path + "/plc";
    auto tty = StartTty(MAC, link);

    // Constructed once and used through the cut and the move. If the bridge replaced its pty on a
    // reconnect, this descriptor would be left on the old one and the later exchanges would fail.
    ModbusMaster master(link);
    ASSERT_TRUE(master.Ok());
    EXPECT_TRUE(master.WriteAndReadBack(1234, 3)) << tty->Stderr();

    // A cut: the bridge reconnects, the master's requests meanwhile are held and go after.
    sim.Process().Signal(SIGUSR1);
    ASSERT_TRUE(sim.Process().WaitForStderr("connection cut on request", START_LIMIT));
    EXPECT_TRUE(master.WriteAndReadBack(2345, 20)) << tty->Stderr();
    EXPECT_TRUE(tty->WaitForStderr("reconnected to 192.0.2.130:4001", START_LIMIT))
        << tty->Stderr();

    // A move: the old address refuses, the bridge scans for the MAC and follows the board.
    sim.Process().Signal(SIGUSR2);
    ASSERT_TRUE(
        sim.Process().WaitForStderr("moved its serial line to 192.0.2.131:4001", START_LIMIT));
    // More attempts than after the cut, because the bridge first has to find the old address
    // refusing and then scan for the new one.
    EXPECT_TRUE(master.WriteAndReadBack(3456, 60)) << tty->Stderr();
    EXPECT_TRUE(
        tty->WaitForStderr("board moved from 192.0.2.130:4001 to 192.0.2.131:4001", START_LIMIT))
        << tty->Stderr();

    tty->Signal(SIGTERM);
    EXPECT_EQ(tty->Wait(START_LIMIT), 0);
    struct stat info {};
    // lstat looks at the link itself. stat would follow it to a pty that is gone by now and fail
    // even if the link had been left behind.
    EXPECT_NE(::lstat(link.c_str(), &info), 0) << "the link is removed on SIGTERM";
}

// Opens a tty raw, as a serial program does.
int OpenRaw(const std::string& path) {
    // O_NOCTTY keeps the tty from becoming the test's controlling terminal. O_NONBLOCK keeps the
    // reads and writes in the poll loops from blocking, so their time limits hold.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return fd;
    // The current settings are read first because cfmakeraw changes only some of them. Raw mode
    // turns off echo, line editing, signal characters and newline translation, each of which would
    // alter or swallow bytes of a binary stream.
    termios settings{};
    ::tcgetattr(fd, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(fd, TCSANOW, &settings);
    return fd;
}

// Writes out to one descriptor and reads as many bytes from the other, both at once, until both
// are done; what was read, or less when the limit passed.
std::vector<std::uint8_t> Exchange(int writeFd, const std::vector<std::uint8_t>& out, int readFd,
                                   std::chrono::milliseconds limit) {
    std::vector<std::uint8_t> in;
    std::size_t written = 0;
    const auto end = std::chrono::steady_clock::now() + limit;
    // The number of bytes to read is taken from out, so both directions must carry the same
    // amount. Reading and writing alternate in one loop because finishing a large write first
    // could fill the buffers on the way while nobody empties them, and both ends would stall.
    while ((in.size() < out.size() || written < out.size()) &&
           std::chrono::steady_clock::now() < end) {
        // POLLOUT is asked for only while something is left to write. A writable descriptor would
        // otherwise make poll return at once each time and the loop would spin while waiting for
        // input. The same descriptor may stand in both slots.
        pollfd fds[2] = {{readFd, POLLIN, 0},
                         {writeFd, static_cast<short>(written < out.size() ? POLLOUT : 0), 0}};
        // The short wait brings the loop back to its deadline check at least every 100 ms on a
        // silent line.
        if (::poll(fds, 2, 100) <= 0) continue;
        if (fds[0].revents & POLLIN) {
            std::uint8_t buffer[65536];
            const ssize_t got = ::read(readFd, buffer, sizeof buffer);
            if (got > 0) in.insert(in.end(), buffer, buffer + got);
        }
        if (fds[1].revents & POLLOUT) {
            // Offers at most 4096 bytes at a time, and the tty may accept fewer, so written
            // advances by what was really taken. A failed write changes nothing and is tried again
            // on a later pass.
            const ssize_t put = ::write(writeFd, out.data() + written,
                                        std::min<std::size_t>(out.size() - written, 4096));
            if (put > 0) written += static_cast<std::size_t>(put);
        }
    }
    return in;
}

// The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes on every
// run and a failure can be repeated.
std::vector<std::uint8_t> RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

TEST_F(SerialE2e, AMebibyteOfRandomBytesArrivesIntactBothWays) {
    const TempFile boards(BoardsFile(MAC, "192.0.2.130", 7));
    Simulator sim({"--boards", boards.Path(), "--serial", "pty"});
    const std::string pty = PtyOf(sim, MAC);
    ASSERT_FALSE(pty.empty()) << sim.Log();
    const std::string link = folder.path + "/plc";
    auto tty = StartTty(MAC, link);
    const int application = OpenRaw(link);
    const int device = OpenRaw(pty);
    ASSERT_GE(application, 0);
    ASSERT_GE(device, 0);

    // Different seeds for the two directions, so data sent back to its own sender would not pass
    // as the other side's. In 1048576 random bytes each value turns up about 4096 times, control
    // characters included.
    const auto toBoard = RandomBytes(1 << 20, 1);
    const auto fromBoard = RandomBytes(1 << 20, 2);
    std::vector<std::uint8_t> atBoard;
    // The thread writes atBoard, which may be read only after the join. No ASSERT may stand
    // between here and the join: its early return would destroy a joinable thread, which ends the
    // whole program.
    std::thread board([&] { atBoard = Exchange(device, fromBoard, device, 60s); });
    // The application's side: write toBoard, read fromBoard, at the same time.
    const auto atApplication = Exchange(application, toBoard, application, 60s);
    board.join();
    // Compared inside EXPECT_TRUE so that a failure prints a byte count and not the contents of
    // two large vectors.
    EXPECT_TRUE(atBoard == toBoard) << atBoard.size() << " bytes reached the board";
    EXPECT_TRUE(atApplication == fromBoard) << atApplication.size() << " bytes came back";
    ::close(application);
    ::close(device);
}

TEST_F(SerialE2e, PicocomThroughTheTtyGetsTheEchoBack) {
    const TempFile boards(BoardsFile(ECHO_MAC, "192.0.2.140", 3));
    Simulator sim({"--boards", boards.Path(), "--serial", "echo"});
    const std::string link = folder.path + "/echo";
    auto tty = StartTty(ECHO_MAC, link);
    // picocom leaves once the line has been idle for 1500 ms, which gives the echo time to come
    // back after the input has ended.
    const std::string command = "printf 'hello board' | picocom -q -b 9600 --exit-after 1500 " +
                                link + " > " + folder.path + "/picocom.out 2>&1";
    // The shell reports the status of the last command in the pipe, which is picocom's.
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream output(folder.path + "/picocom.out");
    const std::string seen((std::istreambuf_iterator<char>(output)), {});
    EXPECT_NE(seen.find("hello board"), std::string::npos) << seen;
}

TEST_F(SerialE2e, BadInputIsRefusedBeforeAnythingIsSent) {
    const TempFile boards(BoardsFile(MAC, "192.0.2.130", 3));
    Simulator sim({"--boards", boards.Path(), "--serial", "echo"});
    // Waits until the simulator is up. Only then does a log without a discovery request say
    // anything about the commands below.
    ASSERT_TRUE(sim.Process().WaitForStderr("serves its serial line", START_LIMIT));
    const std::string link = folder.path + "/plc";
    // Each case has one fault and a piece of the message that must name it. "0689" fails because 8
    // and 9 are not octal digits; "4755" is octal but reaches past 0777, the nine permission bits.
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {"bad MAC", {"tty", "02-5E-00-00-00", "--link", link}, "is not a MAC address"},
        {"folder missing", {"tty", MAC, "--link", folder.path + "/none/plc"}, "does not exist"},
        {"mode not octal", {"tty", MAC, "--link", link, "--mode", "0689"}, "not a mode"},
        {"mode too wide", {"tty", MAC, "--link", link, "--mode", "4755"}, "not a mode"},
        {"no such group",
         {"tty", MAC, "--link", link, "--group", "no-such-group-here"},
         "no such group"},
        {"no link", {"tty", MAC}, "--link"},
        {"bad policy", {"tty", MAC, "--link", link, "--while-down", "keep"}, "--while-down"},
    };
    for (const auto& c : cases) {
        const ProgramResult run = RunCli(c.args);
        // Status 2 stands for arguments that are refused, as opposed to the 1 expected below for a
        // board that is not found.
        EXPECT_EQ(run.exitCode, 2) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.name << ": " << run.err;
    }
    struct stat info {};
    EXPECT_NE(::lstat(link.c_str(), &info), 0);
    // Has to come before the next run, which gets past the argument checks and scans for a board.
    EXPECT_EQ(sim.Log().find("discovery request"), std::string::npos) << sim.Log();

    // A board that does not answer: exit status 1, and no link left behind.
    const ProgramResult missing = RunCli(
        {"tty", "02-5E-00-00-00-09", "--link", link, "--timeout", "0.5", "--interface", "lan0"});
    EXPECT_EQ(missing.exitCode, 1) << missing.err;
    EXPECT_NE(::lstat(link.c_str(), &info), 0);
}

// Reads from a non-blocking descriptor until count bytes came or the limit passed.
std::string ReadSome(int fd, std::size_t count, std::chrono::milliseconds limit) {
    std::string in;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (in.size() < count && std::chrono::steady_clock::now() < end) {
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, 100) != 1) continue;
        char buffer[256];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A read may bring more than count bytes and they are all kept. A caller expecting "after"
        // would therefore see "while away;after" if bytes that should have been dropped came
        // along.
        if (got > 0) in.append(buffer, static_cast<std::size_t>(got));
    }
    return in;
}

// Bytes written while the board refuses connections: held and sent on reconnect, or dropped and
// counted; either way the application's tty stays open and works after.
TEST_F(SerialE2e, WritesWhileTheBoardIsAwayAreHeldOrDroppedAsAsked) {
    const TempFile boards(BoardsFile(ECHO_MAC, "192.0.2.140", 3));
    Simulator sim({"--boards", boards.Path(), "--serial", "echo", "--refuse-ms", "1500"});
    // A std::string and not a const char*, so that the comparisons with "hold" and "drop" below
    // compare text and not pointers.
    for (const std::string policy : {"hold", "drop"}) {
        const std::string link = folder.path + "/" + policy;
        auto tty = StartTty(ECHO_MAC, link, {"--while-down", policy});
        const int application = OpenRaw(link);
        ASSERT_GE(application, 0);
        sim.Process().Signal(SIGUSR1);
        // The write must wait for this message. Earlier bytes could still go out on the old
        // connection and would then be neither held nor dropped.
        ASSERT_TRUE(tty->WaitForStderr("lost (", START_LIMIT)) << tty->Stderr();
        ASSERT_EQ(::write(application, "while away;", 11), 11);
        // Waiting here puts "after" on the new connection, so under "drop" only the 11 bytes of
        // "while away;" may be counted as lost.
        ASSERT_TRUE(tty->WaitForStderr("reconnected to", START_LIMIT)) << tty->Stderr();
        ASSERT_EQ(::write(application, "after", 5), 5);
        const std::string expected = policy == "hold" ? "while away;after" : "after";
        EXPECT_EQ(ReadSome(application, expected.size(), 5s), expected) << policy;
        if (policy == "drop") {
            EXPECT_NE(tty->Stderr().find("11 bytes written while the board was away were dropped"),
                      std::string::npos)
                << tty->Stderr();
        }
        tty->Signal(SIGTERM);
        EXPECT_EQ(tty->Wait(START_LIMIT), 0) << tty->Stderr();
        EXPECT_NE(tty->Stderr().find(policy == "hold" ? "0 dropped" : "11 dropped"),
                  std::string::npos)
            << tty->Stderr();
        ::close(application);
    }
}

// --on-open: connected only while an application holds the tty, so that a board taking one
// client at a time is free the rest of the time.
TEST_F(SerialE2e, OnOpenConnectsOnlyWhileTheTtyIsOpen) {
    const TempFile boards(BoardsFile(ECHO_MAC, "192.0.2.140", 3));
    Simulator sim({"--boards", boards.Path(), "--serial", "echo"});
    ASSERT_TRUE(sim.Process().WaitForStderr("serves its serial line", START_LIMIT));
    const std::string link = folder.path + "/on-open";
    // Started directly and not through StartTty, which waits for a connection that must not exist
    // before the tty is opened.
    ChildProcess tty({QUORVANE_CLI_PATH, "tty", ECHO_MAC, "--link", link, "--on-open",
                      "--interface", "lan0", "--timeout", "1"},
                     {});
    ASSERT_TRUE(tty.WaitForStderr(" -> /dev/pts/", START_LIMIT)) << tty.Stderr();
    // A passing run waits the full 500 ms here, since it is the absence of the message that is
    // checked.
    EXPECT_FALSE(tty.WaitForStderr("connected to", 500ms)) << tty.Stderr();
    // The first round ends by waiting for the disconnect after the close, so the second open has
    // to bring up a new connection, which the bridge reports as a reconnect. "ping" is written
    // without waiting for the connection, so bytes that come before it must be kept.
    for (int open = 0; open < 2; ++open) {
        const int application = OpenRaw(link);
        ASSERT_GE(application, 0);
        ASSERT_EQ(::write(application, "ping", 4), 4);
        EXPECT_EQ(ReadSome(application, 4, 5s), "ping") << tty.Stderr();
        ::close(application);
        ASSERT_TRUE(tty.WaitForStderr(
            open == 0 ? "the tty was closed; disconnected" : "reconnected to 192.0.2.140:4001",
            START_LIMIT))
            << tty.Stderr();
    }
    tty.Signal(SIGTERM);
    EXPECT_EQ(tty.Wait(START_LIMIT), 0) << tty.Stderr();
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    // Moves on by one character after a match, so overlapping matches count too: "aa" is found
    // twice in "aaa".
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// --follow-baud: a master opening the tty at another rate than the board's makes the bridge send
// one configuration command with it; the board takes it, the Modbus exchange goes on, and the
// same rate set again sends nothing more.
TEST_F(SerialE2e, FollowBaudSendsOneConfigurationCommandAndTheExchangeGoesOn) {
    const TempFile boards(BoardsFile(MAC, "192.0.2.130", 3));  // 9600
    Simulator sim({"--boards", boards.Path(), "--serial", "pty", "--apply-delay-ms", "300"});
    const std::string pty = PtyOf(sim, MAC);
    ASSERT_FALSE(pty.empty()) << sim.Log();
    ModbusSlave slave(pty);
    ASSERT_TRUE(slave.Ok());
    const std::string link = folder.path + "/plc";
    auto tty = StartTty(MAC, link, {"--follow-baud"});
    // Each round opens the tty anew at 19200 and closes it at the end of the body. The values 100
    // and 101 differ, so the second round cannot pass on what the first one left in the register.
    for (int open = 0; open < 2; ++open) {
        ModbusMaster master(link, 19200);
        ASSERT_TRUE(master.Ok());
        EXPECT_TRUE(master.WriteAndReadBack(static_cast<std::uint16_t>(100 + open), 40))
            << tty->Stderr();
    }
    EXPECT_TRUE(tty->WaitForStderr("the board runs at 19200 baud now", START_LIMIT))
        << tty->Stderr();
    // Counted on both sides, in the board's log and in the bridge's, so neither a second command
    // nor a second report can go unnoticed after the second open.
    EXPECT_EQ(Count(sim.Log(), "configuration command from"), 1u) << sim.Log();
    EXPECT_EQ(Count(tty->Stderr(), "the application set 19200 baud"), 1u) << tty->Stderr();
    // Asks the board over the network, so the new rate is confirmed by the board's own answer and
    // not only by the bridge's message.
    const ProgramResult info =
        RunCli({"info", MAC, "--interface", "lan0", "--expect", "1", "--format", "json"});
    EXPECT_EQ(nlohmann::json::parse(info.out).at("baud"), 19200) << info.err;
}

// quorvane-cli connect in a pipe: stdin to the board, the board to stdout, binary-safe.
TEST_F(SerialE2e, ConnectInAPipeCarriesEveryByteAndSaysWhyItCannot) {
    const TempFile boards(BoardsFile(ECHO_MAC, "192.0.2.140", 3));
    Simulator sim({"--boards", boards.Path(), "--serial", "echo"});
    ASSERT_TRUE(sim.Process().WaitForStderr("serves its serial line", START_LIMIT));
    std::string every;
    // All 256 byte values, then doubled to 512 bytes. Zero bytes, newlines and 0xFF are in there,
    // which would show text handling or a string cut at a zero.
    for (int i = 0; i < 256; ++i) every += static_cast<char>(i);
    every += every;
    const std::string input = folder.path + "/in";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a command reads it.
    std::ofstream(input, std::ios::binary) << every;
    const struct {
        const char* name;
        std::string target;
        int status;
        std::string out;
    } cases[] = {
        {"by address", "192.0.2.140:4001", 0, every},
        {"by MAC", std::string(ECHO_MAC) + " --interface lan0 --timeout 1", 0, every},
        {"refused", "192.0.2.150:4001", 3, ""},
        {"not found", "02-5E-00-00-00-09 --interface lan0 --timeout 0.5", 1, ""},
        {"bad board", "192.0.2.140", 2, ""},
        {"port zero", "192.0.2.140:0", 2, ""},
    };
    for (const auto& c : cases) {
        const std::string output = folder.path + "/out";
        const std::string command = std::string(QUORVANE_CLI_PATH) + " connect " + c.target +
                                    " --idle 0.5 < " + input + " > " + output + " 2>/dev/null";
        const int status = std::system(command.c_str());
        // system returns a wait status that has to be decoded. A command ended by a signal gives
        // -1, which matches none of the cases.
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status) << c.name;
        std::ifstream read(output, std::ios::binary);
        const std::string seen((std::istreambuf_iterator<char>(read)), {});
        EXPECT_TRUE(seen == c.out) << c.name << ": " << seen.size() << " bytes";
    }
}

// --probe-tcp: open (a board serving its port), refused (an address that is there, a port that
// is not), no answer (an address nobody holds) in each form; without it, not a byte changes.
TEST_F(SerialE2e, PortCheckReportsOpenRefusedAndNoAnswerOnlyWhenAsked) {
    auto boards = nlohmann::json::parse(BoardsFile(MAC, "192.0.2.130", 3));
    // A copy, as is silent below, so changing the MAC and the address leaves the first board as it
    // was.
    auto refused = boards["devices"][0];
    refused["mac"] = ECHO_MAC;
    refused["ip_address"] = "192.0.2.131";
    auto silent = refused;
    silent["mac"] = "02-5E-00-00-00-03";
    silent["ip_address"] = "192.0.2.99";
    const TempFile serving(boards.dump());
    const TempFile others(nlohmann::json{{"devices", {refused, silent}}}.dump());
    Simulator withSerial({"--boards", serving.Path(), "--serial", "echo"});
    Simulator without({"--boards", others.Path(), "--share-port"});
    ASSERT_TRUE(withSerial.Process().WaitForStderr("serves its serial line", START_LIMIT));
    const std::vector<std::string> scan = {"scan", "--interface", "lan0", "--expect", "3"};
    auto with = [&scan](std::vector<std::string> more) {
        std::vector<std::string> args = scan;
        args.insert(args.end(), more.begin(), more.end());
        return RunCli(args);
    };

    const ProgramResult json = with({"--format", "json", "--probe-tcp"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    std::map<std::string, nlohmann::json> tcp;
    const nlohmann::json document = nlohmann::json::parse(json.out);
    // Keyed by MAC, so the test does not depend on the order in which the boards answered. The
    // size check that follows would also catch two entries with the same MAC.
    for (const auto& device : document.at("devices")) tcp[device.at("mac")] = device.at("tcp");
    ASSERT_EQ(tcp.size(), 3u) << json.out;
    EXPECT_EQ(tcp[MAC].at("state"), "open");
    EXPECT_GE(tcp[MAC].at("connect_ms").get<double>(), 0.0);
    // Compares the whole object: connect_ms has to be present and null, not left out.
    EXPECT_EQ(tcp[ECHO_MAC], (nlohmann::json{{"state", "refused"}, {"connect_ms", nullptr}}));
    EXPECT_EQ(tcp["02-5E-00-00-00-03"].at("state"), "no answer");

    const ProgramResult table = with({"--probe-tcp"});
    // The newline straight after the heading shows that TCP is the last column of the table.
    EXPECT_NE(table.out.find("  TCP\n"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("  refused\n"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("  no answer\n"), std::string::npos) << table.out;
    const auto csv = ParseCsv(with({"--format", "csv", "--probe-tcp"}).out);
    // The header and one row for each of the three boards. The two new columns are expected at the
    // end of the header.
    ASSERT_EQ(csv.size(), 4u);
    EXPECT_EQ(csv[0].back(), "tcp_connect_ms");
    EXPECT_EQ(csv[0][csv[0].size() - 2], "tcp_state");

    for (const std::string format : {"table", "json", "csv"}) {
        const ProgramResult plain = with({"--format", format});
        for (const char* added : {"\"tcp\"", "tcp_state", "TCP\n", "refused", "no answer"}) {
            EXPECT_EQ(plain.out.find(added), std::string::npos) << format << ": " << added;
        }
    }
    // info prints the one board as the top-level object, so "tcp" is looked up directly and not
    // under "devices".
    const ProgramResult info = RunCli(
        {"info", MAC, "--interface", "lan0", "--expect", "1", "--probe-tcp", "--format", "json"});
    EXPECT_EQ(nlohmann::json::parse(info.out).at("tcp").at("state"), "open") << info.err;
}

TEST_F(SerialE2e, TheBridgesCountersAreServedAsMetrics) {
    const TempFile boards(BoardsFile(ECHO_MAC, "192.0.2.141", 3));
    Simulator sim({"--boards", boards.Path(), "--serial", "echo"});
    const std::string link = folder.path + "/metered";
    // The lab's namespace is the test's own: a fixed port there is nobody else's.
    constexpr int PORT = 9818;
    auto tty = StartTty(ECHO_MAC, link, {"--metrics", "127.0.0.1:" + std::to_string(PORT)});
    const int application = OpenRaw(link);
    ASSERT_GE(application, 0);
    ASSERT_EQ(::write(application, "metered", 7), 7);
    EXPECT_EQ(ReadSome(application, 7, 5s), "metered");
    const std::string mac = std::string("{mac=\"") + ECHO_MAC + "\"}";
    // The echo reaching the application does not mean that the metrics page already shows it, so
    // the page is fetched until the count is 7 or ten seconds pass. The checks below then use that
    // one page.
    const auto exposition = ScrapeUntil(
        PORT,
        [&](const std::string& text) {
            return SampleValue(text, "quorvane_tty_rx_bytes_total" + mac) == 7.0;
        },
        10s);
    ASSERT_TRUE(exposition.has_value()) << HttpGet(PORT, "/metrics").body;
    EXPECT_EQ(SampleValue(*exposition, "quorvane_tty_connected" + mac), 1.0);
    EXPECT_EQ(SampleValue(*exposition, "quorvane_tty_tx_bytes_total" + mac), 7.0);
    EXPECT_EQ(SampleValue(*exposition, "quorvane_tty_reconnects_total" + mac), 0.0);
    EXPECT_EQ(SampleValue(*exposition, "quorvane_tty_dropped_bytes_total" + mac), 0.0);
    EXPECT_EQ(HttpGet(PORT, "/other").status, 404);
    ::close(application);

    // A port already taken is refused before anything is sent.
    const ProgramResult taken = RunCli({"tty", ECHO_MAC, "--link", folder.path + "/second",
                                        "--metrics", "127.0.0.1:" + std::to_string(PORT),
                                        "--interface", "lan0", "--timeout", "1"});
    EXPECT_EQ(taken.exitCode, 2) << taken.err;
    EXPECT_NE(taken.err.find("--metrics"), std::string::npos) << taken.err;
}

}  // namespace
}  // namespace quorvane::e2e
