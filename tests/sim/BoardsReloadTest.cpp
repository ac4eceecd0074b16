// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/wire/BoardRecord.h"
#include "sim/BoardsReload.h"

namespace quorvane::sim {
namespace {

// A boards file in a scratch directory, removed with the fixture.
class BoardsReloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char dir[] = "/tmp/quorvane-reload-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        m_dir = dir;
        m_file = m_dir + "/boards.json";
        m_config.boardsFile = m_file;
    }
    void TearDown() override {
        // The file goes first, because rmdir removes only an empty directory.
        std::remove(m_file.c_str());
        ::rmdir(m_dir.c_str());
    }
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before a reload reads it; earlier content is replaced.
    void Write(const std::string& text) { std::ofstream(m_file) << text; }
    // The callback captures the fixture and gathers the reported lines in m_lines, where the tests
    // read them.
    BoardsReload Reload(Responder& responder) {
        return BoardsReload(m_config, responder,
                            [this](const std::string& line) { m_lines.push_back(line); });
    }

    std::string m_dir;
    std::string m_file;
    SimConfig m_config;
    std::vector<std::string> m_lines;
};

constexpr const char* TWO_BOARDS =
    R"({"devices": [{"mac": "00-0A-1B-2C-3D-01"}, {"mac": "00-0A-1B-2C-3D-02"}]})";

TEST_F(BoardsReloadTest, AChangedFileReplacesTheBoardsAndABrokenOneKeepsThem) {
    Write(R"({"devices": [{"mac": "00-0A-1B-2C-3D-09"}]})");
    // Starts without boards, so the two counted below can only come from the reload.
    Responder responder(BoardSet(std::vector<SimBoard>{}), {});
    BoardsReload reload = Reload(responder);

    Write(TWO_BOARDS);
    reload.Reload();
    ASSERT_EQ(responder.Boards().Size(), 2u);
    EXPECT_EQ(FormatMac(6, responder.Boards().Board(1).record.mac), "00-0A-1B-2C-3D-02");

    Write("{not json");
    reload.Reload();
    EXPECT_EQ(responder.Boards().Size(), 2u);
    ASSERT_EQ(m_lines.size(), 2u);
    EXPECT_EQ(m_lines[0], "reloaded " + m_file + ": 2 boards");
    // rfind with position 0 tests for a prefix; the reason that follows it is left open.
    EXPECT_EQ(m_lines[1].rfind("reload refused, the boards stay as they were: ", 0), 0u)
        << m_lines[1];
}

TEST_F(BoardsReloadTest, GeneratedBoardsHaveNoFileToReadAgain) {
    Write(TWO_BOARDS);
    // The file stays on disk but the configuration no longer names it, so a size of 0 shows that
    // neither its two boards nor three generated ones were loaded.
    m_config.boardsFile.reset();
    m_config.count = 3;
    Responder responder(BoardSet(std::vector<SimBoard>{}), {});
    Reload(responder).Reload();
    EXPECT_EQ(responder.Boards().Size(), 0u);
    EXPECT_EQ(m_lines, (std::vector<std::string>{"SIGHUP ignored: the boards are generated "
                                                 "(--count), there is no file to read again"}));
}

}  // namespace
}  // namespace quorvane::sim
