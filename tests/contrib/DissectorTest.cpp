// SPDX-License-Identifier: MIT
// Datagrams made here, written to a pcap file and read back through tshark and the dissector:
// the values no simulated board sends, and every way the three kinds are told apart.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "contrib/ExternalTools.h"
#include "core/formats/BoardFields.h"
#include "core/wire/BoardRecord.h"
#include "support/Board.h"
#include "support/Bytes.h"

using namespace quorvane;
using namespace quorvane::contrib;

namespace {

// Builds board records in memory, writes them as UDP datagrams into a pcap file and compares what
// tshark and the dissector make of them with the expected texts. OddReply gives the record most
// tests start from, Payload its bytes on the wire, DissectDatagrams one frame per datagram in the
// order given, and Value one field of a frame. The fields asked for come from the BoardFields
// table, so a field added there is read here as well. PROGRAM_PORT is the end of the exchange that
// is not a board.
constexpr std::uint16_t PROGRAM_PORT = 50000;

// The dissector names a record's fields by the board's JSON keys. The label is no field of the
// record: the dissector writes it into the summary line instead.
bool DissectedField(const BoardField& field) { return field.key != "label"; }

// The board's fields, then what the dissector adds of its own.
const std::vector<std::string> FIELDS = [] {
    std::vector<std::string> fields = {"zaqenet.kind", "zaqenet.magic", "zaqenet.command",
                                       "zaqenet.operation"};
    for (const BoardField& f : BoardFields()) {
        if (DissectedField(f)) fields.push_back("zaqenet." + std::string(f.key));
    }
    // The Info column is asked for in two spellings because tshark releases differ in the case of
    // that name. The tests read the lower-case one.
    for (const char* own : {"zaqenet.dsw.dsw1", "zaqenet.dsw.dsw2", "zaqenet.dsw.dsw3",
                            "zaqenet.dsw.dsw4", "zaqenet.size", "zaqenet.cut",
                            "_ws.expert.message", "_ws.col.info", "_ws.col.Info"}) {
        fields.push_back(own);
    }
    return fields;
}();

// The record is taken by value, so the conversion to wire form leaves the caller's copy as it is.
// Tests set their fields in received form and must not convert them first.
std::vector<std::uint8_t> Payload(BoardRecord received) {
    ToWireForm(received);
    return quorvane::testing::Bytes(received);
}

// N comes from the field itself; count must not exceed it. The rest of the field is filled with
// zeros, and a text of exactly N bytes ends up without a NUL.
template <std::size_t N>
void SetBytes(char (&field)[N], const char* bytes, std::size_t count) {
    std::memset(field, 0, N);
    std::memcpy(field, bytes, count);
}

// A reply in received form whose every field tells a decoding mistake from the right reading.
BoardRecord OddReply() {
    // The length of 10 given with the serial number matters: built from the literal alone, the
    // string would stop at the NUL and the bytes behind it would never reach the dissector.
    BoardRecord p =
        quorvane::testing::Board{
            .serialNumber = std::string("AB\0junk!!!", 10),  // ends at its NUL
            .ipAddress = 0x0A010203,
            .subnetMask = 0xFFFF0000,
            .gateway = 0x0A0102FE,
            .dhcp = 5,                   // any value but 0 is on
            .firmwareVersion = "1.42b",  // fills its field: no NUL
            .firmwareDate = "2024-03-01",
            .deviceType = 0x01020304,  // read little-endian it would be 67305985
            .dsw = 0xF5,               // bits 4-7 mean nothing
            .deviceName = "Press 12 \xE9tage 3 hall East",
            .tcpPort = 5001,
            .baudCode = 300}
            .Record();
    // Copies the four letters without the literal's closing NUL, which would spill into the next
    // field.
    std::memcpy(p.magic, "XXXX", 4);  // a reply's header is not examined
    // Neither 0 nor 2, the operations of a request and a configuration, so only the ports can mark
    // this datagram as a reply.
    p.operation = 9;
    return p;
}

std::vector<Frame> DissectDatagrams(const Tshark& tshark, const std::vector<UdpDatagram>& d) {
    // The directory has to last until tshark has read the file; the frames returned do not depend
    // on it.
    TempDirectory dir;
    WritePcap(dir.Path() / "made.pcap", d);
    return tshark.Dissect(dir.Path() / "made.pcap", FIELDS);
}

std::string Value(const Frame& frame, const std::string& field) {
    const auto it = frame.find(field);
    // A missing field gets a text of its own, so that it is not taken for one that is there but
    // empty.
    return it == frame.end() ? "(absent)" : it->second;
}

class Dissector : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the tests can use m_tshark without
        // asking again.
        if (!m_tshark.Unavailable().empty()) GTEST_SKIP() << m_tshark.Unavailable();
    }
    Tshark m_tshark;
};

TEST_F(Dissector, ReadsEveryFieldOfAReplyAsTheBoardsMeanIt) {
    // The second board differs in its MAC and has a name with a line break and a backslash, 10
    // bytes in all.
    BoardRecord hostile = OddReply();
    hostile.mac[5] = 0x4F;
    SetBytes(hostile.deviceName, "two\nlines\\", 10);
    const auto frames = DissectDatagrams(
        m_tshark, {{.sourcePort = ENET_UDP_PORT, .destinationPort = PROGRAM_PORT,
                    .payload = Payload(OddReply())},
                   {.sourcePort = ENET_UDP_PORT, .destinationPort = PROGRAM_PORT,
                    .payload = Payload(hostile)}});
    ASSERT_EQ(frames.size(), 2u);

    // Some values traced: 0xF5 has bits 0 and 2 set and bits 1 and 3 clear, so switches 1 and 3
    // are on; a DHCP byte of 5 shows as 1; 0x01020304 is 16909060; baud code 300 is outside the
    // table and reads as 115200.
    const Frame expected = {
        {"zaqenet.kind", "reply"},
        {"zaqenet.magic", "XXXX"},
        {"zaqenet.command", "4"},
        {"zaqenet.operation", "9"},
        {"zaqenet.mac", "00:0a:1b:2c:3d:4e"},
        {"zaqenet.serial_number", "AB"},
        {"zaqenet.ip_address", "10.1.2.3"},
        {"zaqenet.subnet_mask", "255.255.0.0"},
        {"zaqenet.gateway", "10.1.2.254"},
        {"zaqenet.dhcp", "1"},
        {"zaqenet.firmware_version", "1.42b"},
        {"zaqenet.firmware_date", "2024-03-01"},
        {"zaqenet.device_type", "16909060"},
        {"zaqenet.dsw", "0xf5"},
        {"zaqenet.dsw.dsw1", "1"},
        {"zaqenet.dsw.dsw2", "0"},
        {"zaqenet.dsw.dsw3", "1"},
        {"zaqenet.dsw.dsw4", "0"},
        {"zaqenet.device_name", "Press 12 \xC3\xA9tage 3 hall East"},
        {"zaqenet.tcp_port", "5001"},
        {"zaqenet.baud_code", "300"},
        {"zaqenet.baud", "115200"},
    };
    for (const auto& [field, value] : expected) {
        EXPECT_EQ(Value(frames[0], field), value) << field;
    }
    // A field the board table gains is one this test reads too.
    for (const BoardField& f : BoardFields()) {
        if (!DissectedField(f)) continue;
        // The loop above checks only the fields listed in expected. This one fails when the table
        // has a field that the list lacks, which would otherwise go unnoticed.
        EXPECT_EQ(expected.count("zaqenet." + std::string(f.key)), 1u) << f.key;
    }
    EXPECT_EQ(frames[0].count("zaqenet.size"), 0u) << "117 bytes is the right size";
    // The whole summary is compared, so this also shows that the serial number ends at its NUL
    // there.
    EXPECT_EQ(Value(frames[0], "_ws.col.info"),
              "Reply 00-0A-1B-2C-3D-4E Unknown AB \"Press 12 \xC3\xA9tage 3 hall East\" "
              "10.1.2.3");

    // A name cannot break the summary line.
    EXPECT_EQ(Value(frames[1], "zaqenet.device_name"), "two\nlines\\");
    // The field keeps the raw characters while the summary escapes them. The backslash is escaped
    // too, so a name that holds the text \x0A cannot be mistaken for one with a line break.
    EXPECT_NE(Value(frames[1], "_ws.col.info").find("\"two\\x0Alines\\x5C\""), std::string::npos)
        << Value(frames[1], "_ws.col.info");
}

TEST_F(Dissector, BaudCodesReadAsTheirRateAndAnyCodeAbove6As115200) {
    // 8 is the first code past the table. 0x0100 shows a mistake in reading the two bytes: in the
    // wrong order it would be code 1 and give 2400, and its low byte alone would give 1200.
    const std::vector<std::pair<std::uint16_t, const char*>> cases = {
        {0, "1200"},     {1, "2400"},     {2, "4800"},     {3, "9600"},    {4, "19200"},
        {5, "38400"},    {6, "57600"},    {7, "115200"},   {8, "115200"}, {0x0100, "115200"},
        {0xFFFF, "115200"}};
    std::vector<UdpDatagram> datagrams;
    for (const auto& [code, rate] : cases) {
        BoardRecord reply = OddReply();
        reply.baudCode = code;
        datagrams.push_back({.sourcePort = ENET_UDP_PORT,
                             .destinationPort = PROGRAM_PORT,
                             .payload = Payload(reply)});
    }
    const auto frames = DissectDatagrams(m_tshark, datagrams);
    // Frames and cases are matched by index below, so a frame lost or added must end the test
    // here.
    ASSERT_EQ(frames.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(Value(frames[i], "zaqenet.baud_code"), std::to_string(cases[i].first));
        EXPECT_EQ(Value(frames[i], "zaqenet.baud"), cases[i].second) << "code " << cases[i].first;
    }
}

TEST_F(Dissector, TellsRequestReplyAndConfigurationApartByDirectionAndOperation) {
    // A datagram from port 10004 to another port is a reply whatever its operation, and one to
    // port 10004 from elsewhere is a command named by its operation. With 10004 at both ends the
    // direction says nothing: 0 is then a request, 2 a configuration and 1 a reply.
    const struct {
        const char* name;
        std::uint16_t from, to;
        std::uint8_t operation;
        const char* kind;
        const char* infoStart;
    } cases[] = {
        {"ToABoardOperation0", PROGRAM_PORT, ENET_UDP_PORT, 0, "request", "Discovery request"},
        {"ToABoardOperation2", PROGRAM_PORT, ENET_UDP_PORT, 2, "configuration",
         "Configure 00-0A-1B-2C-3D-4E: 10.1.2.3/255.255.0.0 via 10.1.2.254, DHCP on, "},
        {"ToABoardOperation7", PROGRAM_PORT, ENET_UDP_PORT, 7, "command",
         "Command of an unknown operation 7"},
        {"FromABoardOperation0", ENET_UDP_PORT, PROGRAM_PORT, 0, "reply", "Reply "},
        {"FromABoardOperation2", ENET_UDP_PORT, PROGRAM_PORT, 2, "reply", "Reply "},
        {"BothEndsOn10004Operation0", ENET_UDP_PORT, ENET_UDP_PORT, 0, "request", "Discovery"},
        {"BothEndsOn10004Operation2", ENET_UDP_PORT, ENET_UDP_PORT, 2, "configuration",
         "Configure "},
        {"BothEndsOn10004Operation1", ENET_UDP_PORT, ENET_UDP_PORT, 1, "reply", "Reply "},
    };
    std::vector<UdpDatagram> datagrams;
    for (const auto& c : cases) {
        BoardRecord p = OddReply();
        // OddReply leaves XXXX here, but some of these datagrams are commands, and those carry
        // KWPT.
        std::memcpy(p.magic, "KWPT", 4);
        p.operation = c.operation;
        datagrams.push_back(
            {.sourcePort = c.from, .destinationPort = c.to, .payload = Payload(p)});
    }
    const auto frames = DissectDatagrams(m_tshark, datagrams);
    ASSERT_EQ(frames.size(), std::size(cases));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto& c = cases[i];
        const Frame& frame = frames[i];
        EXPECT_EQ(Value(frame, "zaqenet.kind"), c.kind) << c.name;
        // rfind with position 0 matches only at the start, so this tests how the summary begins
        // and leaves the rest open.
        EXPECT_EQ(Value(frame, "_ws.col.info").rfind(c.infoStart, 0), 0u)
            << c.name << ": " << Value(frame, "_ws.col.info");
        const std::string kind = c.kind;
        // Each kind shows the fields it carries, and only those.
        EXPECT_EQ(frame.count("zaqenet.mac"), kind == "reply" || kind == "configuration")
            << c.name;
        EXPECT_EQ(frame.count("zaqenet.device_name"), frame.count("zaqenet.mac")) << c.name;
        // count is 0 or 1 and is compared with a condition. A configuration has a MAC and a name
        // but no serial number or firmware version; a request and an unknown command have none of
        // the four.
        EXPECT_EQ(frame.count("zaqenet.serial_number"), kind == "reply") << c.name;
        EXPECT_EQ(frame.count("zaqenet.firmware_version"), kind == "reply") << c.name;
    }
}

TEST_F(Dissector, NotesADatagramOfAnotherSize) {
    // 116 and 118 are the nearest wrong sizes on either side of the right one; 1 is too short for
    // even the first field.
    const std::size_t sizes[] = {1, 60, 116, 117, 118, 1400};
    std::vector<UdpDatagram> datagrams;
    for (std::size_t size : sizes) {
        // The bytes are mere filling. All datagrams come from the board's port, so the one of 117
        // bytes is a reply whatever it holds.
        datagrams.push_back({.sourcePort = ENET_UDP_PORT,
                             .destinationPort = PROGRAM_PORT,
                             .payload = std::vector<std::uint8_t>(size, 0x4B)});
    }
    const auto frames = DissectDatagrams(m_tshark, datagrams);
    ASSERT_EQ(frames.size(), std::size(sizes));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::size_t size = sizes[i];
        const std::string message = Value(frames[i], "_ws.expert.message");
        if (size == ENET_PACKET_SIZE) {
            EXPECT_EQ(frames[i].count("zaqenet.size"), 0u) << message;
            EXPECT_EQ(Value(frames[i], "zaqenet.kind"), "reply");
        } else {
            // The note takes the place of the decoded fields: a datagram has either a size note or
            // a kind, not both.
            EXPECT_EQ(frames[i].count("zaqenet.size"), 1u) << size << " bytes";
            EXPECT_EQ(message, "Datagram of " + std::to_string(size) +
                                   " bytes, not 117: a scan drops it");
            EXPECT_EQ(frames[i].count("zaqenet.kind"), 0u) << "nothing of it is read as fields";
        }
    }
}

// A capture with a small snapshot length keeps only the start of each datagram.
TEST_F(Dissector, NotesADatagramCutShortByTheCapture) {
    BoardRecord reply = OddReply();
    // A pcap record stores the length captured and the original length. The size check has to use
    // the original 117, or this datagram would be reported as one of 40 bytes that a scan drops.
    const auto frames = DissectDatagrams(m_tshark, {{.sourcePort = ENET_UDP_PORT,
                                                     .destinationPort = PROGRAM_PORT,
                                                     .payload = Payload(reply),
                                                     .payloadCaptured = 40}});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(Value(frames[0], "_ws.expert.message"), "Only 40 of the 117 bytes captured");
    EXPECT_EQ(frames[0].count("zaqenet.size"), 0u) << "the datagram itself had 117 bytes";
    // The cut has a field of its own, so a filter can tell a short capture from a datagram of the
    // wrong size.
    EXPECT_EQ(frames[0].count("zaqenet.cut"), 1u);
}

}  // namespace
